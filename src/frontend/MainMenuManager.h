#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "online/BackendRecords.h"

namespace korvex {

class KorvexSave;

/// Drives the "Main Menu" scene: the trophy balance, the ways into the game and its shops, the
/// daily challenge (reachable only online, logging in on first use) and the free trophy prize.
class MainMenuManager : public engine::Component {
public:
    static constexpr const char* kLevelSelectScene = "Level Select";
    static constexpr const char* kSkinSelectionScene = "Skin Selection";
    static constexpr const char* kPowerupShopScene = "Powerup Shop";
    static constexpr const char* kLeaderboardScene = "Leaderboard";
    static constexpr const char* kProgressTrailScene = "Progress Trail";
    static constexpr int kFreeTrophyPrize = 50;
    /// The free prize after a rewarded video.
    static constexpr int kFreeTrophyVideoPrize = 200;
    static constexpr std::chrono::minutes kFreeTrophyInterval{30};
    /// Play time, in seconds, before the player is asked whether they enjoy the game.
    static constexpr float kRatingAfterSeconds = 600;
    static constexpr const char* kRatingOpenedKey = "Rating Opened";

    /// A skin prize was won since the last visit: the skin tutorial is shown once.
    static bool& ShowSkinTutorial();

    /// Longest count-up of the balance, seconds.
    float maxCoinAnimationTime = 2;
    /// Balance label; its text as authored is the pattern, {0} the balance.
    engine::Ref<engine::Label> coinText;
    engine::Ref<engine::Button> challengeButton;
    /// Shown over the challenge button while offline.
    engine::Ref<engine::GameObject> challengeOverlay;
    /// Holds the challenge's reset countdown, shown while online.
    engine::Ref<engine::GameObject> timeHolder;
    engine::Ref<engine::Label> timeText;
    /// Says why the challenge cannot be entered; shown while tooltipTimer is above 0.
    engine::Ref<engine::GameObject> tooltip;
    engine::Ref<engine::Label> tooltipText;
    float tooltipTimer = 0;
    engine::Ref<engine::GameObject> freeTrophyButton;
    engine::Ref<engine::ParticleSystem> trophyParticles;
    /// Buttons for developers; removed in release builds.
    engine::Ref<engine::GameObject> debugButtons;
    /// Popup addresses; an empty one is skipped.
    std::string settingsPopup;
    std::string nicknamePopup;
    std::string debugSettingsPopup;
    ENGINE_FIELDS(MainMenuManager, maxCoinAnimationTime, coinText, challengeButton, challengeOverlay,
                  timeHolder, timeText, tooltip, tooltipText, freeTrophyButton, trophyParticles, debugButtons,
                  settingsPopup, nicknamePopup, debugSettingsPopup)
    ENGINE_METHODS(MainMenuManager, NormalModePressed, PlayLeaderboardPressed, DailyChallengeEventClick,
                   OpenSkinSelect, OpenPowerupShop, ClickOnTrail, OpenSettings, OpenFreeTrophyPopup,
                   OpenFeedbackPopup, OpenDebugSettongs, ToggleSimulatedOffline)

    /// The player's save; null before one is loaded.
    KorvexSave* saveGame() const;
    std::string coinTextPattern;

    void NormalModePressed();
    void PlayLeaderboardPressed();
    void DailyChallengeEventClick();
    void OpenSkinSelect();
    void OpenPowerupShop();
    void ClickOnTrail();
    void OpenSettings();
    void OpenFreeTrophyPopup();
    void OpenFeedbackPopup();
    void OpenDebugSettongs();
    /// Debug builds: the game behaves as if offline until pressed again.
    void ToggleSimulatedOffline();

    /// Online: the device can reach the service and offline play is not being simulated.
    bool IsOnline() const;
    /// The free prize can be collected now.
    bool IsFreeTrophyAvailable() const;
    /// The balance the label shows (counts up after a prize).
    int shownCoins() const { return shownCoins_; }
    /// The scene a button last left for; empty while none did.
    const std::string& sceneLeftFor() const { return sceneLeftFor_; }

    /// Leaves for `scene`; a scene the game does not have is logged and the menu stays.
    bool Goto(std::string_view scene);

    /// Asks a player of more than ten minutes, once per process until answered with a review,
    /// whether they enjoy the game: a yes leads to the store's page, a no to the feedback form.
    engine::Routine EnjoymentQuestion();
    engine::Routine RatingRoutine();
    engine::Routine LoginToLeaderboardRoutine();
    engine::Routine FreeTrophyPrizeRoutine();

protected:
    void OnStart() override;
    void OnFrame() override;

private:
    void SetupChallenge();
    void ShowTooltip(std::string_view text);

    int shownCoins_ = 0;
    bool countingUp_ = false;
    std::string sceneLeftFor_;
    engine::RoutineHandle leaderboardLogin_;
    engine::RoutineHandle freeTrophy_;
};

}  // namespace korvex
