#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Random.h"
#include "persistence/settings/ContentAddress.h"
#include "persistence/settings/CustomSettingsObject.h"
#include "persistence/settings/DictCollections.h"
#include "persistence/settings/NormalLevelSO.h"
#include "persistence/settings/PowerupSO.h"
#include "persistence/settings/Prizes.h"
#include "persistence/settings/SkillSO.h"
#include "persistence/settings/WorldSO.h"

namespace korvex {

/// The global game settings: everything designers fill in that is not a scene.
/// Read-only once loaded, except the two advert values that remote configuration replaces.
class KorvexSettings : public VelmorLib::Settings::CustomSettingsObject {
public:
    // References & Parameters
    float prizeBarSize = 0;
    int32_t barQuantity = 0;
    /// Hours the prize bar waits after a prize.
    float barHoursCooldown = 0;
    int32_t diamondsToOneBar = 100;
    int32_t minDiamonds = 10;
    /// Days between two nickname changes.
    int32_t daysToChangeNickname = 3;
    /// Preference keys never copied into the cloud copy of the preferences.
    std::vector<std::string> syncPlayerPrefsNamesToBeIgnored;
    /// Countdown to the next free offer; {0} is the remaining time.
    std::string proxResetText = "Prox. em {0}";
    /// Replaced at start-up from remote configuration.
    float secondsBetweenEachInterstitial = 180;
    /// Replaced at start-up from remote configuration.
    bool interstitialTimerResetsAfterRewarded = true;
    int32_t changeset = 0;
    /// HUD message when a runner is hit: {0} the victim, {1} the cause.
    std::string hitMessagePattern = "Acertou {0}\n com {1}!";
    /// The default scene transition.
    TemplateAddress transitionTemplate;
    engine::AssetRef<WorldCollection> worldCollection;
    /// Levels looked up by id: the daily challenge pool and the level roulette.
    std::vector<engine::AssetRef<NormalLevelSO>> levels;
    /// Hats that a rewarded video gives instead of trophies.
    std::vector<engine::AssetRef<SkinPrize>> offertedChapeus;
    int32_t buildVersion = 0;
    // Sounds
    StringClipDict sounds;
    // Powerups, in shop order
    std::vector<engine::AssetRef<PowerupSO>> powerups;
    // Daily Challenges
    int32_t dailyPrizeChallenge = 0;
    int32_t dailyPrizeChallengeMultiplier = 0;
    /// Trophies per finishing rank in the daily challenge; callers clamp the rank to 0..3.
    std::vector<int32_t> trophyPrizesPerRank;
    /// Multiplier offered per rank in the daily challenge; index min(rank, 3).
    std::vector<int32_t> trophyMultiplyValues;
    // Quick Offer Mapping: powerup id to the store item ids of its quick offer
    StringStringArrayDict offerMapping;
    // Skin Icons: any skin item id to its icon; hat id to the race-progress head
    StringSpriteDict skinIcons;
    StringSpriteDict skinMinis;
    // Trail Materials
    StringTemplateDict trailTemplates;
    // Skills: element r is the table for race rank r; ranks beyond use the last
    std::vector<SkillWeightMapList> skillsByRank;

    ENGINE_FIELDS(KorvexSettings, prizeBarSize, barQuantity, barHoursCooldown, diamondsToOneBar, minDiamonds,
                  daysToChangeNickname, syncPlayerPrefsNamesToBeIgnored, proxResetText,
                  secondsBetweenEachInterstitial, interstitialTimerResetsAfterRewarded, changeset,
                  hitMessagePattern, transitionTemplate, worldCollection, levels, offertedChapeus,
                  buildVersion, sounds, powerups, dailyPrizeChallenge, dailyPrizeChallengeMultiplier,
                  trophyPrizesPerRank, trophyMultiplyValues, offerMapping, skinIcons, skinMinis,
                  trailTemplates, skillsByRank)

    static const VelmorLib::Settings::CustomSettingsAttribute& Attribute();
    /// The process-wide settings, or null (logged) when they are missing or invalid.
    static const KorvexSettings* GetDefaultSettings();
    /// Checks the settings on their own and against the default catalogue.
    static engine::Result<void> ValidateDefault(const KorvexSettings& settings);

    /// Remote configuration's advert timing, written into the default instance. Main thread,
    /// during start-up.
    static void ApplyRemoteAdvertSettings(float secondsBetweenEachInterstitial,
                                          bool interstitialTimerResetsAfterRewarded);

    /// The first level with that id, or null.
    const NormalLevelSO* GetLevel(std::string_view levelId) const;
    /// The world at `world`, or null outside the collection.
    const WorldSO* GetWorld(int world) const;
    int WorldCount() const;
    /// Levels per world, in world order (what the save's level matrix must hold).
    std::vector<int> GetLevelCounts() const;
    /// The level after (world, level) in play order. The last level of a world leads to the
    /// first of the next; after the last world it is false with (0, 0). A world outside the
    /// collection also gives false with (0, 0).
    bool GetWorldAndLevelAfter(int world, int level, int& nextWorld, int& nextLevel) const;
    /// The file name of a level's scene without the extension ("level1"); empty outside.
    std::string GetLevelName(int world, int level) const;
    /// The skill table for a runner at 0-based `rank`: ranks beyond the list use its last
    /// table, negative ranks the first. Null only without tables.
    const SkillWeightMapList* GetSkillsForRank(int rank) const;

    /// Weighted choice: `weights[i]` belongs to `list[i]`. The same seed and weights always
    /// pick the same element. Weights that are not positive never pick their element; an empty
    /// list or no positive weight picks nothing (null).
    template <typename T>
    static const T* RandomWeighted(const std::vector<T>& list, std::span<const float> weights,
                                   std::string_view seed) {
        auto index = RandomWeightedIndex(weights.first(std::min(list.size(), weights.size())), seed);
        return index ? &list[*index] : nullptr;
    }
    /// As above with the decimal text of a random 0..999 as the seed: 1000 outcomes per list.
    template <typename T>
    static const T* RandomWeighted(const std::vector<T>& list, std::span<const float> weights,
                                   engine::Random& random = engine::Rng()) {
        return RandomWeighted(list, weights, RandomSeedText(random));
    }
    /// The index the seeded choice picks, if any.
    static std::optional<size_t> RandomWeightedIndex(std::span<const float> weights, std::string_view seed);
    static std::string RandomSeedText(engine::Random& random);
    /// The 32-bit hash seeds go through: FNV-1a of the UTF-8 bytes followed by the 32-bit
    /// MurmurHash3 finaliser, the same on every run.
    static int32_t SeedHash(std::string_view text);

    /// A race time as a leaderboard statistic, higher for faster: 2147483647 − the time in
    /// 100-ns ticks (via whole milliseconds and a 32-bit float, as the backend's values were
    /// made), 0 from 214.749 s on. Negative times count as 0 s.
    static int32_t SecondsToStat(float timeSeconds);
    /// The race time a statistic stands for.
    static float StatToSeconds(int32_t stat);

    /// Sprite-variant label of a hat item ("stickman_head" → "normal", "llama_head" → "lhama").
    static std::string ItemIdToResolverLabelHat(std::string_view id);
    /// Sprite-variant label of a body item ("stickman_body" → "normal", "llama_body" → "lhama").
    static std::string ItemIdToResolverLabelBody(std::string_view id);
};

}  // namespace korvex
