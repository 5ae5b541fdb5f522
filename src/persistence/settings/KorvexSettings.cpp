#include "persistence/settings/KorvexSettings.h"

#include <cmath>
#include <limits>

#include "engine/content/FieldCodecs.h"
#include "persistence/settings/KorvexCatalog.h"
#include "persistence/settings/SettingsValidation.h"

namespace korvex {

const VelmorLib::Settings::CustomSettingsAttribute& KorvexSettings::Attribute() {
    static const VelmorLib::Settings::CustomSettingsAttribute attribute{
        "_Korvex", {"Korvex"}, "KorvexSettings"};
    return attribute;
}

const KorvexSettings* KorvexSettings::GetDefaultSettings() {
    return CustomSettingsObject::GetDefaultSettings<KorvexSettings>();
}

engine::Result<void> KorvexSettings::ValidateDefault(const KorvexSettings& settings) {
    std::string file = DisplayOfAddress(DefaultAddress(Attribute()));
    std::string problems;
    auto note = [&problems](const std::string& lines) {
        if (lines.empty()) return;
        if (!problems.empty()) problems += '\n';
        problems += lines;
    };
    note(ValidateSettings(settings, file).error());
    auto catalog = CustomSettingsObject::LoadDefaultSettings<KorvexCatalog>();
    if (catalog)
        note(ValidateSettingsAgainstCatalog(settings, file, *catalog.value(),
                                            DisplayOfAddress(DefaultAddress(KorvexCatalog::Attribute())))
                 .error());
    else
        note(catalog.error());
    if (problems.empty()) return {};
    return engine::Failure(std::move(problems));
}

void KorvexSettings::ApplyRemoteAdvertSettings(float secondsBetween, bool resetsAfterRewarded) {
    const KorvexSettings* settings = GetDefaultSettings();
    if (!settings) return;
    // The content store made the asset as a mutable object and hands it out read-only; these
    // two fields are the one sanctioned exception.
    auto* writable = const_cast<KorvexSettings*>(settings);
    writable->secondsBetweenEachInterstitial = secondsBetween;
    writable->interstitialTimerResetsAfterRewarded = resetsAfterRewarded;
}

const NormalLevelSO* KorvexSettings::GetLevel(std::string_view levelId) const {
    for (const auto& level : levels)
        if (level && level->levelId == levelId) return level.Get();
    return nullptr;
}

const WorldSO* KorvexSettings::GetWorld(int world) const {
    if (!worldCollection || world < 0 || world >= WorldCount()) return nullptr;
    return worldCollection->worlds[static_cast<size_t>(world)].Get();
}

int KorvexSettings::WorldCount() const {
    return worldCollection ? static_cast<int>(worldCollection->worlds.size()) : 0;
}

std::vector<int> KorvexSettings::GetLevelCounts() const {
    std::vector<int> counts;
    for (int w = 0; w < WorldCount(); ++w) counts.push_back(GetWorld(w) ? GetWorld(w)->LevelCount() : 0);
    return counts;
}

bool KorvexSettings::GetWorldAndLevelAfter(int world, int level, int& nextWorld, int& nextLevel) const {
    const WorldSO* current = GetWorld(world);
    if (current && level + 1 < current->LevelCount()) {
        nextWorld = world;
        nextLevel = level + 1;
        return true;
    }
    nextLevel = 0;
    if (current && world + 1 < WorldCount()) {
        nextWorld = world + 1;
        return true;
    }
    nextWorld = 0;
    return false;
}

std::string KorvexSettings::GetLevelName(int world, int level) const {
    const WorldSO* w = GetWorld(world);
    if (!w || level < 0 || level >= w->LevelCount()) return {};
    std::string path = RemoveAll(w->levels[static_cast<size_t>(level)], kSceneExtension);
    size_t last = path.rfind('/');
    return last == std::string::npos ? path : path.substr(last + 1);
}

const SkillWeightMapList* KorvexSettings::GetSkillsForRank(int rank) const {
    if (skillsByRank.empty()) return nullptr;
    size_t index = static_cast<size_t>(std::clamp(rank, 0, static_cast<int>(skillsByRank.size()) - 1));
    return &skillsByRank[index];
}

int32_t KorvexSettings::SeedHash(std::string_view text) {
    uint32_t hash = 2166136261u;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 16777619u;
    }
    // FNV-1a alone leaves short decimal seeds ("0".."999", what every unseeded draw uses)
    // clustered in the high bits that set the threshold; the avalanche spreads them.
    hash ^= hash >> 16;
    hash *= 0x85ebca6bu;
    hash ^= hash >> 13;
    hash *= 0xc2b2ae35u;
    hash ^= hash >> 16;
    return static_cast<int32_t>(hash);
}

std::string KorvexSettings::RandomSeedText(engine::Random& random) {
    return std::to_string(random.Range(0, 1000));
}

std::optional<size_t> KorvexSettings::RandomWeightedIndex(std::span<const float> weights,
                                                          std::string_view seed) {
    // Weights that are not positive (NaN included) are left out of the sum and the walk: they
    // could only ever be picked through the threshold-0 and rounding corners.
    auto usable = [](float w) { return w > 0; };
    float sum = 0;
    std::optional<size_t> last;
    for (size_t i = 0; i < weights.size(); ++i)
        if (usable(weights[i])) {
            sum += weights[i];
            last = i;
        }
    if (!last) return std::nullopt;

    int32_t hash = SeedHash(seed);
    int32_t magnitude = hash == std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::max()
                                                                    : (hash < 0 ? -hash : hash);
    float a = static_cast<float>(magnitude);
    float threshold = sum * (a * 4.656613e-10f);

    float running = 0;
    for (size_t i = 0; i < weights.size(); ++i) {
        if (!usable(weights[i])) continue;
        running += weights[i];
        if (!(running < threshold)) return i;
    }
    // Summing in a different order than `sum` can leave the total a hair below the threshold.
    return last;
}

int32_t KorvexSettings::SecondsToStat(float timeSeconds) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    // Negative (or NaN) times would wrap the tick count; they count as a time of 0.
    double t = timeSeconds > 0 ? static_cast<double>(timeSeconds) : 0.0;
    double ms = std::trunc(t * 1000.0 + 0.5);
    // Every count from 214,749 ms on saturates below; stopping early keeps huge values (and
    // infinity) out of the integer conversion.
    if (ms >= 1e9) return 0;
    int64_t ticks = static_cast<int64_t>(ms) * 10000;
    float f = std::min(static_cast<float>(ticks), 2147483648.0f);
    int32_t i = f >= 2147483648.0f ? kMax : static_cast<int32_t>(f);
    return kMax - i;
}

float KorvexSettings::StatToSeconds(int32_t stat) {
    // In 64 bits: a negative statistic (never one of ours) reads as a long time instead of
    // wrapping into a negative one.
    int64_t ticks = int64_t{std::numeric_limits<int32_t>::max()} - stat;
    return static_cast<float>(static_cast<double>(ticks) / 10000000.0);
}

std::string KorvexSettings::ItemIdToResolverLabelHat(std::string_view id) {
    if (id == "stickman_head") return "normal";
    if (id == "llama_head") return "lhama";
    return RemoveAll(id, "_head");
}

std::string KorvexSettings::ItemIdToResolverLabelBody(std::string_view id) {
    if (id == "stickman_body") return "normal";
    if (id == "llama_body") return "lhama";
    return RemoveAll(id, "_body");
}

}  // namespace korvex
