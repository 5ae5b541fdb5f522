#pragma once

#include <string>
#include <variant>
#include <vector>

#include "engine/core/Channel.h"
#include "engine/core/Math.h"
#include "engine/core/Routine.h"

namespace engine {
class Component;
class ObjectTemplateRef;
class Transform;
}  // namespace engine

namespace korvex {

class PlayerEntity;
struct PowerupSO;

/// One named value of an analytics event.
struct EventParameter {
    std::string name;
    std::variant<int, float, std::string> value;
};

/// What the pre-race powerup popup answers once it closes.
struct PowerupChoice {
    /// The powerups the player activated, in the popup's order.
    std::vector<const PowerupSO*> activePowerups;
    int availablePowerups = 0;
};

/// What the race tells the parts around it (HUD, sound, analytics, ghosts, bots) and asks of them
/// (HUD input, tutorial, dialogue, level controller, adverts, hook points). The race owns these;
/// each part subscribes when it starts, tied to its own lifetime or to a handle, so nothing it
/// leaves behind is ever called. A channel nobody serves is a part this build or scene lacks:
/// events then reach no one and the race skips the questions. One set per engine.
struct RaceChannels {
    template <typename... Args>
    using Event = engine::Event<Args...>;
    template <typename Signature>
    using Query = engine::Query<Signature>;

    // HUD
    Event<int /*currentLap*/, int /*totalLaps*/> hudUpdateLapCount;
    Event<int /*diamondCount*/, int /*totalDiamonds*/> hudUpdateDiamondCount;
    /// `rank` is 1-based.
    Event<int /*rank*/, bool /*force*/> hudUpdateRank;
    /// Shows or hides the whole HUD object (hidden around the powerup offer).
    Event<bool> hudSetVisible;
    Event<float /*duration*/> hudBoostActivate;
    Query<bool()> hudIsPaused;
    /// The on-screen stick, −1..1.
    Query<float()> hudAnalogValue;
    /// On-screen button state: up 0, released 1, pressed 2, down 3; buttons jump 0, hook 1, skill 2.
    Query<int(int button)> hudButtonState;
    /// Fires the "Clear" trigger of the HUD's tutorial hints.
    Event<> hudClearTutorial;
    /// The message banner, text as it is.
    Event<const std::string&> hudShowMessage;
    /// The banner for a runner the player hit: the settings' hitMessagePattern with the victim's
    /// name made safe for rich text.
    Event<const std::string& /*victimName*/, const std::string& /*cause*/> hudShowHitMessage;
    Event<> hudActivateDamageOverlay;
    /// Shows the key icon: the player carries the level's key.
    Event<> hudShowKey;

    // Sound: sent through PlaySFX / Play3DSFX, which also reach the game's sound output.
    Event<const std::string& /*name*/, float /*volume*/> playSfx;
    /// Attenuated by the distance from the camera to `at`.
    Event<const std::string& /*name*/, const engine::Transform& /*at*/, float /*volume*/> play3DSfx;

    // Analytics
    Event<const std::string& /*name*/, const std::vector<EventParameter>&> sendAnalyticsEvent;

    // Tutorial and dialogue: each routine ends when its part is done with the player.
    Query<engine::Routine()> tutorialInitialize;
    /// Opens "Dialog Popup", plays the dialogue at `dialogAddress` and waits while it is open.
    Query<engine::Routine(const std::string& dialogAddress)> playDialog;

    // Level controller; answered only while an enabled one is in the scene.
    Query<engine::Routine()> levelControllerInitialize;
    /// loadedCompetitors >= competitorCount.
    Query<bool()> levelControllerCompetitorsLoaded;
    Query<engine::Routine(float finishTime)> levelControllerLevelFinished;

    // Adverts and the pre-race powerup offer
    Query<bool()> isRewardedLoaded;
    /// Opens the popup at `popupAddress` offering `offered`, waits while it is open and gives its
    /// answer.
    Query<engine::Task<PowerupChoice>(const std::string& popupAddress,
                                      const std::vector<const PowerupSO*>& offered)>
        choosePowerups;

    // Grappling hook
    /// Whether a hook point takes a throw from `position` by a runner facing `facing` (-1 or 1).
    Query<bool(engine::Vec2 position, float facing)> hookPointInRange;

    // Ghosts: the course parts they touch without being runners.
    /// The hook point in range of `position` for a runner facing `facing`; null when none.
    Query<engine::Component*(engine::Vec2 position, float facing)> ghostHookInRange;
    Event<engine::Component& /*hookPoint*/, bool /*inRange*/> ghostSetInRange;
    Event<engine::Component& /*hookPoint*/, bool /*hooked*/> ghostSetHooked;
    /// A ghost takes the course key (not the player's key): the key and its dispenser react.
    Query<void(engine::Transform& taker)> takeKeyAsGhost;

    // Bots
    /// Sets a bot's preventJumping (no-jump areas); other runners are left alone.
    Event<PlayerEntity& /*runner*/, bool /*prevent*/> setPreventJumping;

    /// The current engine's channels.
    static RaceChannels& Get();

    /// Where race sounds are played besides the subscribers (the game's sound manager). Set once
    /// while the game's types are registered, before any race runs.
    struct SoundOutput {
        void (*play)(const std::string& name, float volume) = nullptr;
        void (*play3D)(const std::string& name, const engine::Transform& at, float volume) = nullptr;
    };
    static void SetSoundOutput(SoundOutput output);
    /// Makes a looping decorative ghost (the race controller's ghostLoops); null when it could not
    /// be made. The competitors register theirs with their types; without one there are none.
    using GhostMaker = PlayerEntity* (*)(const engine::ObjectTemplateRef& competitor,
                                         const std::string& recording, int index, bool loop, float startTime,
                                         float endTime, const std::string& hat, const std::string& body,
                                         const std::string& trail);
    static void SetGhostMaker(GhostMaker maker);
    static GhostMaker ghostMaker();

    void PlaySFX(const std::string& name, float volume = 1) const;
    void Play3DSFX(const std::string& name, const engine::Transform& at, float volume = 1) const;
    void UpdateLapCount(int currentLap, int totalLaps) const { hudUpdateLapCount(currentLap, totalLaps); }
    void UpdateDiamondCount(int diamondCount, int totalDiamonds) const {
        hudUpdateDiamondCount(diamondCount, totalDiamonds);
    }
    void UpdateRank(int rank, bool force) const { hudUpdateRank(rank, force); }
    void SendEvent(const std::string& name, const std::vector<EventParameter>& parameters = {}) const {
        sendAnalyticsEvent(name, parameters);
    }
};

}  // namespace korvex
