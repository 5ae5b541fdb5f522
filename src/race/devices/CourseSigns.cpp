/*
 * Turns boost pads and arrows around when the course key is taken, and hides or shows those that
 * serve one way only. OnCreate finds the sprite, and OnStart subscribes Revert to the key and the
 * dispenser if the course has them. Their onKeyTaken lists call it later.
 */
#include "race/devices/CourseSigns.h"

#include "engine/core/GameObject.h"
#include "race/devices/Key.h"
#include "race/devices/KeyDispenser.h"

namespace korvex {

namespace {

template <typename T>
engine::Ref<engine::SpriteRenderer> FindSprite(T& sign) {
    auto* sr = sign.gameObject().template GetComponentInChildren<engine::SpriteRenderer>(true);
    return sr ? sr->template RefTo<engine::SpriteRenderer>() : engine::Ref<engine::SpriteRenderer>();
}

template <typename T>
void SubscribeRevert(T& sign) {
    auto revert = [self = sign.template RefTo<T>()] {
        if (T* s = self.Get()) s->Revert();
    };
    if (Key* key = Key::ST().Get()) key->onKeyTaken.push_back(revert);
    if (KeyDispenser* dispenser = KeyDispenser::Instance().Get()) dispenser->onKeyTaken.push_back(revert);
    // Hidden only after subscribing: the list calls Revert directly, and that is what brings the
    // sign back.
    if (sign.alignment == Alignment::backwards) sign.gameObject().SetActive(false);
}

// Alignment both matches neither test and leaves the object as it is.
void ShowForWayBack(engine::GameObject& object, Alignment alignment) {
    if (alignment == Alignment::forward) object.SetActive(false);
    if (alignment == Alignment::backwards) object.SetActive(true);
}

}  // namespace

void Boost::OnCreate() {
    mySR = FindSprite(*this);
    // The pad's direction is its scale's sign, which is what the runner reads.
    if (engine::SpriteRenderer* sr = mySR.Get(); sr && sr->flipX) {
        // A flipped pad becomes scale x -1 with flipX cleared; keeping both would mirror the
        // sprite twice and cancel the turn.
        transform().SetLocalScale(engine::Vec3(-1, 1, 1));
        sr->flipX = false;
    }
}

void Boost::OnStart() {
    SubscribeRevert(*this);
}

void Boost::Revert() {
    if (!fixedDirection) {
        const engine::Vec3 scale = transform().localScale();
        transform().SetLocalScale(engine::Vec3(-scale.x, 1, 1));
    }
    ShowForWayBack(gameObject(), alignment);
}

void Arrow::OnCreate() {
    mySR = FindSprite(*this);
}

void Arrow::OnStart() {
    SubscribeRevert(*this);
}

void Arrow::Revert() {
    if (!fixedDirection)
        if (engine::SpriteRenderer* sr = mySR.Get()) sr->flipX = !sr->flipX;
    ShowForWayBack(gameObject(), alignment);
}

}  // namespace korvex
