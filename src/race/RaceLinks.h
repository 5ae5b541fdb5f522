#pragma once

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Routine.h"
#include "race/LevelHandOver.h"

namespace engine {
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

/// The race's calls into the parts around it: HUD, sound, popups, dialogue, tutorial, level
/// controller, adverts, ghosts and analytics. A slot left empty is a part this build or scene
/// does not have, and the race skips the call; each part fills its slots when it starts.
///
/// Only the main thread touches it. Fill a slot in OnCreate and clear it in OnDestroy so a
/// slot never outlives the object behind it.
struct RaceLinks {
    // HUD
    std::function<void(int currentLap, int totalLaps)> hudUpdateLapCount;
    std::function<void(int diamondCount, int totalDiamonds)> hudUpdateDiamondCount;
    /// `rank` is 1-based.
    std::function<void(int rank, bool force)> hudUpdateRank;
    /// Shows or hides the whole HUD object (hidden around the powerup offer).
    std::function<void(bool visible)> hudSetVisible;
    std::function<void(float duration)> hudBoostActivate;
    std::function<bool()> hudIsPaused;
    /// The on-screen stick, −1..1.
    std::function<float()> hudAnalogValue;
    /// On-screen button state: up 0, released 1, pressed 2, down 3; buttons jump 0, hook 1, skill 2.
    std::function<int(int button)> hudButtonState;
    /// Fires the "Clear" trigger of the HUD's tutorial hints.
    std::function<void()> hudClearTutorial;
    /// The message banner, text as it is.
    std::function<void(const std::string& text)> hudShowMessage;
    /// The banner for a runner the player hit: the settings' hitMessagePattern with the victim's
    /// name made safe for rich text.
    std::function<void(const std::string& victimName, const std::string& cause)> hudShowHitMessage;
    std::function<void()> hudActivateDamageOverlay;
    /// Shows the key icon: the player carries the level's key.
    std::function<void()> hudShowKey;

    // Sound
    std::function<void(const std::string& name, float volume)> playSfx;
    /// Attenuated by the distance from the camera to `at`.
    std::function<void(const std::string& name, const engine::Transform& at, float volume)> play3DSfx;

    // Analytics
    std::function<void(const std::string& name, const std::vector<EventParameter>& parameters)>
        sendAnalyticsEvent;

    // Tutorial and dialogue: each routine ends when its part is done with the player.
    std::function<engine::Routine()> tutorialInitialize;
    /// Opens "Dialog Popup", plays the dialogue at `dialogAddress` and waits while it is open.
    std::function<engine::Routine(const std::string& dialogAddress)> playDialog;

    // Level controller; set only while an enabled one is in the scene.
    std::function<engine::Routine()> levelControllerInitialize;
    /// loadedCompetitors >= competitorCount.
    std::function<bool()> levelControllerCompetitorsLoaded;
    std::function<engine::Routine(float finishTime)> levelControllerLevelFinished;

    // Adverts and the pre-race powerup offer
    std::function<bool()> isRewardedLoaded;
    /// Opens the popup at `popupAddress` offering `offered`, waits while it is open and gives its
    /// answer.
    std::function<engine::Task<PowerupChoice>(const std::string& popupAddress,
                                              const std::vector<const PowerupSO*>& offered)>
        choosePowerups;

    // Powerups and weapons
    /// The shared explosion queue's step, once per frame after the runners'.
    std::function<void()> effectsUpdate;

    // Grappling hook
    /// Whether a hook point takes a throw from `position` by a runner facing `facing` (-1 or 1).
    std::function<bool(engine::Vec2 position, float facing)> hookPointInRange;

    // Ghosts
    /// A looping decorative ghost; null when it could not be made.
    std::function<PlayerEntity*(const engine::ObjectTemplateRef& competitor, const std::string& recording,
                                int index, bool loop, float startTime, float endTime, const std::string& hat,
                                const std::string& body, const std::string& trail)>
        createDummy;
    /// Shows the ice block of `runner` when it is a ghost; other runners are left alone.
    std::function<void(PlayerEntity& runner)> enableIceBlock;
    /// Whether `runner` is a recorded ghost (ghosts keep their recorded start, not a slot).
    std::function<bool(const PlayerEntity& runner)> isGhost;

    // Bots
    /// Sets a bot's preventJumping (no-jump areas); other runners are left alone.
    std::function<void(PlayerEntity& runner, bool prevent)> setPreventJumping;

    /// The process-wide links.
    static RaceLinks& Get() {
        static RaceLinks links;
        return links;
    }
    /// Empties every slot (tests, and a process that tears its parts down).
    static void Reset() { Get() = RaceLinks{}; }

    // Calls that do nothing when the part is absent.
    void UpdateLapCount(int currentLap, int totalLaps) const {
        if (hudUpdateLapCount) hudUpdateLapCount(currentLap, totalLaps);
    }
    void UpdateDiamondCount(int diamondCount, int totalDiamonds) const {
        if (hudUpdateDiamondCount) hudUpdateDiamondCount(diamondCount, totalDiamonds);
    }
    void UpdateRank(int rank, bool force) const {
        if (hudUpdateRank) hudUpdateRank(rank, force);
    }
    void PlaySFX(const std::string& name, float volume = 1) const {
        if (playSfx) playSfx(name, volume);
    }
    void Play3DSFX(const std::string& name, const engine::Transform& at, float volume = 1) const {
        if (play3DSfx) play3DSfx(name, at, volume);
    }
    void SendEvent(const std::string& name, const std::vector<EventParameter>& parameters = {}) const {
        if (sendAnalyticsEvent) sendAnalyticsEvent(name, parameters);
    }
};

}  // namespace korvex
