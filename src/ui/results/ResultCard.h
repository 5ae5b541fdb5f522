#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiImage.h"

namespace korvex {

/// One runner's result card: rank and medal, name, head, time and best time, and for the player
/// diamonds, stars and trophies. The data members are set by whoever shows the card; UpdateUI
/// draws them. Widgets left unset are skipped, so lean cards (the bots-only show's) need only
/// the ones they show.
class CompetitorPostGameFrame : public engine::Component {
public:
    static constexpr int kStars = 3;

    engine::Ref<engine::Label> rankText;
    engine::Ref<engine::Label> nameText;
    engine::Ref<engine::Label> diamondsText;
    engine::Ref<engine::Label> timeText;
    engine::Ref<engine::Label> bestTimeText;
    engine::Ref<engine::GameObject> medalArea;
    engine::Ref<engine::UiImage> playerImage;
    engine::Ref<engine::UiImage> medalImage;
    engine::Ref<engine::UiImage> backgroundImage;
    engine::Ref<engine::Label> trophiesText;
    engine::Ref<engine::GameObject> trophiesContainer;
    engine::Ref<engine::GameObject> starsContainer;
    std::array<engine::Ref<engine::UiImage>, kStars> starImages;

    /// 0-based.
    int32_t rank = 0;
    std::string playerName;
    int32_t diamonds = 0;
    int32_t totalDiamonds = 0;
    /// Seconds.
    float time = 0;
    float bestTime = 0;
    bool isPlayer = false;
    /// Sprite address of the runner's head.
    std::string playerHead;
    int32_t trophiesWon = 0;
    bool showStars = false;
    bool stillRunning = false;
    std::array<bool, kStars> starsCollected{};

    std::string goldMedal;
    std::string silverMedal;
    std::string bronzeMedal;
    std::string woodMedal;
    std::string empty;
    engine::Color competitorBackground{1, 1, 1, 1};
    engine::Color playerBackground{1, 0.9f, 0.5f, 1};
    std::string starOn;
    std::string starOff;
    /// Format texts for ranks 1, 2, 3 and every later one; {0} is the 1-based rank.
    std::array<std::string, 4> rankNames{"{0}<size=40>st", "{0}<size=40>nd", "{0}<size=40>rd",
                                         "{0}<size=40>th"};

    ENGINE_FIELDS(CompetitorPostGameFrame, rankText, nameText, diamondsText, timeText, bestTimeText,
                  medalArea, playerImage, medalImage, backgroundImage, trophiesText, trophiesContainer,
                  starsContainer, starImages, rank, playerName, diamonds, totalDiamonds, time, bestTime,
                  isPlayer, playerHead, trophiesWon, showStars, stillRunning, starsCollected, goldMedal,
                  silverMedal, bronzeMedal, woodMedal, empty, competitorBackground, playerBackground, starOn,
                  starOff, rankNames)
    ENGINE_METHODS(CompetitorPostGameFrame, UpdateUI)

    /// Redraws every widget from the data members.
    void UpdateUI();

    /// "mm:ss:ff" (minutes, seconds, hundredths), truncated; negatives and NaN read 0.
    static std::string CardTime(float seconds);
};

}  // namespace korvex
