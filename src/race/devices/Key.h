#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/sprites/SpriteRenderer.h"
#include "race/devices/HitAction.h"

namespace korvex {

/// Told when the player takes the course key.
using KeyTaken = std::function<void()>;

/// The course key. The player's pickup opens the exit doors and turns the pads and arrows
/// (onKeyTaken); every pickup, ghosts' included, fills the key's look, four stages per sprite.
class Key : public engine::Component {
public:
    static engine::Ref<Key>& ST();
    /// Most pickups the look shows.
    static constexpr int kMaxPickups = 8;

    /// The fill stages, as labels of the sprite selector on "Sprite" and "Sprite 2"; at least 5.
    std::vector<std::string> sprKeys;
    engine::Ref<HitAction> actionKeyTaken;
    ENGINE_FIELDS(Key, sprKeys, actionKeyTaken)

    std::vector<KeyTaken> onKeyTaken;
    engine::Ref<engine::SpriteRenderer> mySR;
    engine::Ref<engine::SpriteRenderer> mySR2;
    engine::Ref<engine::ParticleSystem> myPS;
    /// Pickups shown so far, at most kMaxPickups.
    int32_t keysTaken = 0;
    /// The player took the key.
    bool realKeyTaken = false;

    /// One pickup; ghosts call it with false, which only advances the look.
    void TakeKey(bool real);

protected:
    void OnCreate() override;
    void OnDestroy() override;
    void OnTriggerEnter(engine::Collider& other) override;

private:
    // Kept per engine (engine::EngineState): two races never share it.
    struct Statics;
};

/// Shows `label` of the sprite selector on `renderer`'s object (a vector look of the devices'
/// sprite library); nothing when either is missing or the label is empty.
void ShowSpriteLabel(engine::SpriteRenderer* renderer, const std::string& label);

}  // namespace korvex
