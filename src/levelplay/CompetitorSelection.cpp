/*
 * Picks which stored challenge run a competitor races with, and decides what the player's own data
 * should keep. Player data is a map of text values, so each lookup tolerates missing keys and each
 * number goes through DecimalOr. ChooseChallengeRun tries the two stored copies through StoredRun,
 * while YesterdayKeys produces the "Y_" copy that it later prefers.
 */
#include "levelplay/CompetitorSelection.h"

#include <charconv>

#include "competitors/RecordingCodec.h"
#include "engine/core/Base64.h"
#include "persistence/settings/KorvexSettings.h"

namespace korvex {

namespace {

const std::string* Value(const PlayerData& data, const std::string& key) {
    auto it = data.find(key);
    return it == data.end() ? nullptr : &it->second.value;
}

std::string ValueOr(const PlayerData& data, const std::string& key, std::string_view fallback) {
    const std::string* value = Value(data, key);
    return value ? *value : std::string(fallback);
}

// One stored copy of a run: the plain keys or the "Y_" ones.
std::optional<ChallengeRun> StoredRun(const PlayerData& data, const std::string& prefix, int32_t version,
                                      std::string_view levelId) {
    const std::string* storedVersion = Value(data, prefix + "challenge_version");
    const std::string* text = Value(data, prefix + "challenge_recording");
    const std::string* level = Value(data, prefix + "challenge_level_id");
    // Versions are compared as text, so the stored value must match the decimal form exactly; "07"
    // does not match 7.
    if (!storedVersion || *storedVersion != std::to_string(version) || !text) return std::nullopt;
    // A copy without a level id is accepted on its version alone.
    if (level && *level != levelId) return std::nullopt;
    // Other players' data: a run that would not play is left out here, not at the start line.
    if (!recording::LoadText(*text)) return std::nullopt;
    auto bytes = engine::DecodeBase64(*text);
    if (!bytes) return std::nullopt;
    ChallengeRun run;
    run.recording = std::move(*bytes);
    const std::string* time = Value(data, prefix + "challenge_time");
    // A missing or unreadable time gives 0, which means unknown, and the run is still used.
    run.bestStat = time ? DecimalOr(*time, 0) : 0;
    return run;
}

}  // namespace

int32_t DecimalOr(std::string_view text, int32_t fallback) {
    int32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed: "12" gives 12, while "12a", an empty text or a number too
    // large for 32 bits gives the fallback.
    return error == std::errc() && end == text.data() + text.size() ? value : fallback;
}

// Must list every key the functions here look up, in both the plain and the "Y_" form; a key left
// out of a request would read as missing.
std::vector<std::string> ChallengeRunKeys() {
    return {"head_skin_equipped",    "body_skin_equipped",   "trail_equipped",  "challenge_level_id",
            "challenge_version",     "challenge_recording",  "challenge_time",  "Y_challenge_version",
            "Y_challenge_recording", "Y_challenge_level_id", "Y_challenge_time"};
}

ChallengeRun ChooseChallengeRun(const PlayerData& data, int32_t version, std::string_view levelId) {
    std::optional<ChallengeRun> run = StoredRun(data, "Y_", version, levelId);
    if (!run) run = StoredRun(data, "", version, levelId);
    // Without a usable run the recording stays empty, but the skins and trail below are still
    // filled in, so the competitor has a look either way.
    ChallengeRun chosen = run ? std::move(*run) : ChallengeRun{};
    chosen.hatSkin = ValueOr(data, "head_skin_equipped", "stickman_head");
    chosen.bodySkin = ValueOr(data, "body_skin_equipped", "stickman_body");
    chosen.trail = ValueOr(data, "trail_equipped", "default_trail");
    return chosen;
}

std::map<std::string, std::string> YesterdayKeys(const PlayerData& data, int32_t dailyVersion) {
    const std::string* version = Value(data, "challenge_version");
    // With a dailyVersion of 8 only a run stored as "7" is copied; any other gives an empty map,
    // so nothing is written over the existing copy.
    if (!version || *version != std::to_string(dailyVersion - 1)) return {};
    return {{"Y_challenge_recording", ValueOr(data, "challenge_recording", "")},
            {"Y_challenge_version", *version},
            {"Y_challenge_level_id", ValueOr(data, "challenge_level_id", "")},
            {"Y_challenge_time", ValueOr(data, "challenge_time", "")}};
}

bool ImprovesChallengeEntry(const std::optional<VelmorLib::Playfab::LeaderboardEntry>& last,
                            float finishTime) {
    // A stat of 0 counts as no time yet. The comparison is strict, so an equal time does not
    // replace the entry.
    return !last || last->statValue == 0 || KorvexSettings::StatToSeconds(last->statValue) > finishTime;
}

}  // namespace korvex
