/*
 * Three exits that finish the level when the player's runner enters them while isOpen is set. In
 * OnStart Door and KeyDoor subscribe Open to the key and RobotDoor to the dispenser, except that
 * Door and RobotDoor open at once when needsKey is off. Opening does not finish anything by
 * itself; that waits for a trigger entry.
 */
#include "race/devices/Doors.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "race/Game.h"
#include "race/Stickman.h"
#include "race/devices/Key.h"
#include "race/devices/KeyDispenser.h"
#include "race/devices/RunnerContact.h"

namespace korvex {

namespace {

template <typename T>
engine::Ref<engine::Animator> AnimatorIn(T& door) {
    auto* found = door.gameObject().template GetComponentInChildren<engine::Animator>(true);
    return found ? found->template RefTo<engine::Animator>() : engine::Ref<engine::Animator>();
}

/// Subscribes `door`'s Open to a taken event; a door gone by then is skipped.
template <typename T, typename List>
void OpenOn(List& takenEvent, T& door) {
    takenEvent.push_back([self = door.template RefTo<T>()] {
        if (T* d = self.Get()) d->Open();
    });
}

void FinishLevel() {
    if (Game* game = Game::ST().Get()) game->LevelFinished();
}

}  // namespace

void Door::OnCreate() {
    if (auto* sr = gameObject().GetComponentInChildren<engine::SpriteRenderer>(true))
        mySR = sr->RefTo<engine::SpriteRenderer>();
}

void Door::OnStart() {
    // A door that needs a key on a course without one stays shut unless something else calls Open.
    if (!needsKey) {
        Open();
    } else if (Key* key = Key::ST().Get()) {
        OpenOn(key->onKeyTaken, *this);
    }
}

void Door::Open() {
    isOpen = true;
    ShowSpriteLabel(mySR.Get(), sprDoorOpen);
}

void Door::OnTriggerEnter(engine::Collider& other) {
    if (isOpen && PlayerRunnerOf(other)) FinishLevel();
}

void KeyDoor::OnCreate() {
    animator = AnimatorIn(*this);
}

void KeyDoor::OnStart() {
    if (Key* key = Key::ST().Get()) OpenOn(key->onKeyTaken, *this);
}

void KeyDoor::Open() {
    isOpen = true;
}

void KeyDoor::OnTriggerEnter(engine::Collider& other) {
    if (isOpen && PlayerRunnerOf(other)) FinishLevel();
}

void RobotDoor::OnCreate() {
    animator = AnimatorIn(*this);
}

void RobotDoor::OnStart() {
    if (!needsKey) {
        Open();
    } else if (KeyDispenser* dispenser = KeyDispenser::Instance().Get()) {
        // The dispenser fires this list inside TakeKey, before the runner's robotKey is assigned,
        // so Open must not rely on that field.
        OpenOn(dispenser->onKeyTaken, *this);
    }
}

void RobotDoor::Open() {
    isOpen = true;
}

void RobotDoor::OnTriggerEnter(engine::Collider& other) {
    Stickman* player = PlayerRunnerOf(other);
    if (!isOpen || !player) return;
    if (engine::Animator* anim = animator.Get()) anim->Play("open_key");
    // A door open from the start lets the runner out without a robot key.
    if (RobotKey* key = player->robotKey.Get()) engine::Destroy(&key->gameObject());
    // Cleared so the runner no longer refers to the destroyed key.
    player->robotKey = {};
    FinishLevel();
}

}  // namespace korvex
