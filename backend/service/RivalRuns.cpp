/*
 * Puts recorded runs on a challenge board as rival players for the level of a given version. Each
 * run gets an account, then its player data, then its score, in the order a real player's
 * submission would need. The data passes through CheckChallenge before it is written, and the
 * score is sent to storage and then to the board in memory. The stored version texts show whether
 * a run's data is already in place, so seeding the same version again does not rewrite it.
 */
#include "backend/core/Log.h"
#include "backend/core/Text.h"
#include "backend/rules/Recording.h"
#include "backend/rules/Schedule.h"
#include "backend/service/GameService.h"

namespace korvex::backend {
namespace {

// Login refuses control characters, so no client can log in as a rival and change its run.
const std::string kRivalCustomIdPrefix = "\x01rival:";

// The same four keys CheckChallenge requires; they are also the ones copied under Y_ when a new
// day replaces the old.
const std::vector<std::string> kRunKeys = {"challenge_recording", "challenge_version", "challenge_level_id",
                                           "challenge_time"};

std::string OrDefault(const std::string& value, const char* fallback) {
    return value.empty() ? fallback : value;
}

}  // namespace

// Returns nothing and reports trouble only in the log. It does nothing when rivals are turned off,
// the statistic is no challenge or the level has no runs.
void GameService::SeedRivals(const StatisticDef& def, int32_t version) {
    if (!config_.rivalRuns || !def.challenge) return;
    const std::string level = DailyLevel(def.dailyLevels, version);
    auto runs = content_.rivalRuns.find(level);
    if (runs == content_.rivalRuns.end()) return;
    // Used for storage errors, which end the seeding for the remaining rivals too. A bad name or a
    // refused run skips just that rival.
    auto failed = [&](const ApiError& error) {
        Log(LogLevel::Warning, "rivals of " + level + " not seeded: " + error.message);
    };
    const int64_t now = clock_.NowMs();
    const DataLimits limits{config_.limits.maxKeysPerPlayer, config_.limits.maxDataBytesPerPlayer};
    const std::string versionText = std::to_string(version);

    for (const RivalRun& run : runs->second) {
        DisplayNameCheck name = CheckDisplayName(run.playerName);
        if (!name.error.empty()) {
            Log(LogLevel::Warning,
                "rival \"" + run.playerName + "\" of " + level + " left out: " + name.error);
            continue;
        }
        // The custom id is built from the checked name, so a rival with the same name on another
        // day maps to the same id, and its earlier data can be found below.
        auto account =
            storage_.SeedPlayers({SeedPlayer{kRivalCustomIdPrefix + name.name, name.name, {}}}, now);
        if (!account) return failed(account.error());
        const PlayerRecord& player = account->players.front();
        directory_.Put(player);

        std::vector<std::string> keys = kRunKeys;
        keys.push_back("Y_challenge_version");
        auto stored = storage_.GetPlayerData(player.key, keys, false);
        if (!stored) return failed(stored.error());
        // Turns an absent key into empty text, which equals no version number, so a new account
        // counts as not yet seeded.
        auto value = [&](const std::string& key) {
            auto it = stored->entries.find(key);
            return it == stored->entries.end() ? std::string() : it->second.value;
        };
        const int32_t stat = SecondsToStat(run.seconds);
        // Data is written only if neither the current nor the Y_ slot holds this version. When
        // seeding version 7 for a rival that stores "8" with "7" under Y_, writing would replace
        // the newer run with the older one. The score below is still offered.
        if (value("challenge_version") != versionText && value("Y_challenge_version") != versionText) {
            std::map<std::string, std::string> data = {
                {"challenge_recording", run.recording},
                {"challenge_version", versionText},
                {"challenge_level_id", level},
                {"challenge_time", std::to_string(stat)},
                {"head_skin_equipped", OrDefault(run.hatSkin, "stickman_head")},
                {"body_skin_equipped", OrDefault(run.bodySkin, "stickman_body")},
                {"trail_equipped", OrDefault(run.trail, "default_trail")},
                {"is_bot", "true"},
            };
            // The day before stays raceable under the Y_ keys, as the game keeps a player's.
            if (value("challenge_version") == std::to_string(int64_t{version} - 1))
                for (const std::string& key : kRunKeys) data["Y_" + key] = value(key);
            // Time, version and level match by construction here, so what the check really tests
            // is the recording against the level's outline.
            std::map<std::string, DataEntry> runData;
            for (const std::string& key : kRunKeys) runData[key] = DataEntry{data[key], true, now};
            // The same judge as a player's submission: a run the service would refuse from a
            // player never reaches a board as a rival.
            if (auto refusal = CheckChallenge(def, stat, version, runData, level)) {
                Log(LogLevel::Warning,
                    "rival run of " + name.name + " on " + level + " refused: " + refusal->message);
                continue;
            }
            // Written before the score, so a failure here leaves no new score without its
            // recording.
            auto written = storage_.UpdatePlayerData(player.key, data, true, now, limits);
            if (!written) return failed(written.error());
        }
        // Names the version explicitly, so the score goes to the board this run was seeded for.
        SeedPlayer score{player.customId, player.displayName, {ScoreUpdate{def.name, stat}}, version};
        auto scored = storage_.SeedPlayers({score}, now);
        if (!scored) return failed(scored.error());
        for (const auto& [key, outcome] : scored->scores) ApplyScore(key, outcome);
    }
}

}  // namespace korvex::backend
