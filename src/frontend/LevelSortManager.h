#pragma once

#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Random.h"
#include "engine/core/Ref.h"
#include "engine/particles/FloatCurveField.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiImage.h"

namespace korvex {

class KorvexSave;
class KorvexSettings;
struct NormalLevelSO;

/// Where the roulette's strip of cards stands: card n covers [n × 400, (n + 1) × 400) of it, in
/// groups of four.
struct RouletteStrip {
    static constexpr float kCardWidth = 400;
    static constexpr int kGroupCards = 4;
    static constexpr float kGroupWidth = kCardWidth * kGroupCards;

    static int GroupAt(float offset);
    static int CardAt(float offset);

    /// Which available level each card shows, cards -5 up to `lastCard`: a random first, then
    /// each one different from the card before it when there are two levels or more. Empty
    /// without levels.
    static std::map<int, int> DrawCards(int availableCount, int lastCard, engine::Random& random);
};

/// The level roulette: spins a strip of cards drawn from the stand-alone levels the player owns,
/// lands on one (a newly unlocked one when there is one) and starts it after a pause.
class LevelSortManager : public engine::Component {
public:
    static constexpr std::string_view kLastPlayedKey = "LastNormalLevelPlayed";
    static constexpr std::string_view kNewlyUnlockedKey = "NewlyUnlockedLevel";
    static constexpr std::string_view kPicksKey = "RiggedLevel";

    engine::ObjectTemplateRef levelRandomTemplate;
    engine::ObjectTemplateRef levelRandomGroupTemplate;
    engine::Ref<engine::GameObject> carousselParent;
    engine::Ref<engine::UiImage> coverImage;
    engine::Ref<engine::Label> levelName;
    engine::Ref<engine::Label> levelType;
    engine::Ref<engine::Label> bestTime;
    engine::Ref<engine::GameObject> loadingContainer;
    /// Shown instead of the strip when the player has no level to draw.
    engine::Ref<engine::GameObject> emptyNotice;
    engine::Ref<engine::Animator> anim;
    /// Normalised time 0..1 to normalised strip position.
    engine::FloatCurve positionCurve = engine::FloatCurve::Linear(0, 0, 1, 1);
    /// Strip length, interface units.
    float positionFactor = 5000;
    float positionDuration = 3;
    /// Seconds between landing and leaving for the level.
    float idleTime = 2;
    ENGINE_FIELDS(LevelSortManager, levelRandomTemplate, levelRandomGroupTemplate, carousselParent,
                  coverImage, levelName, levelType, bestTime, loadingContainer, emptyNotice, anim,
                  positionCurve, positionFactor, positionDuration, idleTime)

    float offset = 0;
    float delay = 0;
    bool running = true;
    bool selected = false;
    float time = 0;
    std::map<int, engine::Ref<engine::GameObject>> groups;
    std::map<int, int> randomizedLevels;
    /// Seconds, -1 without one.
    std::vector<float> bestTimes;
    std::vector<const NormalLevelSO*> availableLevels;

    /// The levels of `settings.levels`, in order, that are free or owned, without the one played
    /// last; that one stays when it is the only one.
    static std::vector<const NormalLevelSO*> AvailableLevels(const KorvexSettings& settings, KorvexSave* save,
                                                             std::string_view lastPlayed);
    /// The level's best time from the save's "best_" + id, or -1.
    static float BestTimeOf(const NormalLevelSO& level, KorvexSave* save);

    /// The card the strip lands on.
    int LandingCard() const;
    /// The level shown by a card, or null outside the strip.
    const NormalLevelSO* LevelOfCard(int card) const;

protected:
    void OnStart() override;
    void OnFrame() override;

private:
    void Prepare();
    void EnsureGroup(int group);
    void ShowDetails(const NormalLevelSO& level, float best);
    void Start(const NormalLevelSO& level);

    // The card under the pointer last frame: a new one clicks past it.
    int shownCard_ = std::numeric_limits<int>::min();
};

}  // namespace korvex
