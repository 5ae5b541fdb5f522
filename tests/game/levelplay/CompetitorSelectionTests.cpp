/*
 * Covers the choice of the recorded run a player races against in the daily challenge, the copying
 * of yesterday's run to its own keys, and the decision to send a new time. All three work on plain
 * values, either a map of stored strings or a leaderboard entry, so the tests need no server.
 * Versions tie them together: a run counts for the race with the same version, and the swap keeps
 * a run whose version is one behind. Runs are told apart by their number of samples.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "competitors/RecordingCodec.h"
#include "levelplay/CompetitorSelection.h"
#include "persistence/settings/KorvexSettings.h"

namespace korvex::test {
namespace {

using VelmorLib::Playfab::LeaderboardEntry;
using VelmorLib::Playfab::UserDataRecord;

// A playable run of `samples` samples: which copy was chosen shows in the decoded length.
std::string RunOf(int samples) {
    std::vector<MPRecord> run;
    for (int i = 0; i < samples; ++i) {
        MPRecord r;
        r.time = 0.05f * static_cast<float>(i);
        r.position = {static_cast<float>(i), 1};
        run.push_back(r);
    }
    return recording::EncodeText(run);
}

// Returns 0 for bytes that do not decode, the same number the cases use for "no run".
size_t SamplesIn(const std::vector<uint8_t>& bytes) {
    auto decoded = recording::Decode(bytes);
    return decoded ? decoded.value().size() : 0;
}

PlayerData Data(std::initializer_list<std::pair<const char*, std::string>> values) {
    PlayerData data;
    for (const auto& [key, value] : values) data[key] = UserDataRecord{value};
    return data;
}

// The version and level of the race being set up. Stored "5" therefore means today, "4" yesterday,
// and "6" or "3" a run that does not belong.
constexpr int32_t kVersion = 5;
constexpr const char* kLevel = "vale_cascata";

// Yesterday's copy is tried first and wins when both fit, as in the case where 4 samples beat 3.
// Each copy is judged by its own version, level id and time, so a fitting level id in one cannot
// vouch for the other. A copy whose recording is broken is passed over and the next one gets its
// turn.
TEST(ChallengeRunChoice, PicksTheCopyThatBelongsToThisRace) {
    const std::string today = RunOf(3);
    const std::string yesterday = RunOf(4);
    struct Case {
        const char* name;
        PlayerData data;
        // Today's runs have 3 samples and yesterday's 4, so this number names the copy that was
        // chosen.
        size_t samples;  // 0: no run
        int32_t stat;
    };
    const Case cases[] = {
        {"today's run of this level",
         Data({{"challenge_version", "5"},
               {"challenge_recording", today},
               {"challenge_level_id", kLevel},
               {"challenge_time", "2100000000"}}),
         3, 2100000000},
        {"a run without a level id counts as this level's",
         Data({{"challenge_version", "5"}, {"challenge_recording", today}}), 3, 0},
        {"another version", Data({{"challenge_version", "4"}, {"challenge_recording", today}}), 0, 0},
        {"another level",
         Data({{"challenge_version", "5"},
               {"challenge_recording", today},
               {"challenge_level_id", "vale_ponte"}}),
         0, 0},
        {"no recording", Data({{"challenge_version", "5"}, {"challenge_time", "2100000000"}}), 0, 0},
        {"a recording that does not decode",
         Data({{"challenge_version", "5"}, {"challenge_recording", "not a run!"}}), 0, 0},
        {"both copies of the version: yesterday's, timed from its own time",
         Data({{"challenge_version", "5"},
               {"challenge_recording", today},
               {"challenge_time", "2100000000"},
               {"Y_challenge_version", "5"},
               {"Y_challenge_recording", yesterday},
               {"Y_challenge_level_id", kLevel},
               {"Y_challenge_time", "2000000000"}}),
         4, 2000000000},
        {"yesterday's copy of another level is checked by its own level id",
         Data({{"challenge_version", "6"},
               {"challenge_recording", today},
               {"challenge_level_id", kLevel},
               {"Y_challenge_version", "5"},
               {"Y_challenge_recording", yesterday},
               {"Y_challenge_level_id", "vale_ponte"}}),
         0, 0},
        {"yesterday's copy of this level while today's is another",
         Data({{"challenge_version", "6"},
               {"challenge_recording", today},
               {"challenge_level_id", "vale_ponte"},
               {"Y_challenge_version", "5"},
               {"Y_challenge_recording", yesterday},
               {"Y_challenge_level_id", kLevel},
               {"Y_challenge_time", "2000000000"}}),
         4, 2000000000},
        {"yesterday's copy broken: today's plays",
         Data({{"challenge_version", "5"},
               {"challenge_recording", today},
               {"Y_challenge_version", "5"},
               {"Y_challenge_recording", "AAAA%%"}}),
         3, 0},
        {"a time that is no number",
         Data({{"challenge_version", "5"}, {"challenge_recording", today}, {"challenge_time", "fast"}}), 3,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChallengeRun run = ChooseChallengeRun(c.data, kVersion, kLevel);
        EXPECT_EQ(run.recording.has_value(), c.samples > 0);
        // Without a recording the time has no meaning, so it is compared for chosen runs alone. A
        // missing or unreadable time does not reject a run; it counts as 0.
        if (run.recording) {
            EXPECT_EQ(SamplesIn(*run.recording), c.samples);
            EXPECT_EQ(run.bestStat, c.stat);
        }
    }
}

// The skins are read apart from the recording: neither data set here holds a run, yet the stored
// names, or the defaults for missing keys, are filled in.
TEST(ChallengeRunChoice, DressesTheGhostInTheStoredSkinsOrTheDefaults) {
    ChallengeRun bare = ChooseChallengeRun({}, kVersion, kLevel);
    EXPECT_EQ(bare.hatSkin, "stickman_head");
    EXPECT_EQ(bare.bodySkin, "stickman_body");
    EXPECT_EQ(bare.trail, "default_trail");
    ChallengeRun dressed = ChooseChallengeRun(Data({{"head_skin_equipped", "llama_head"},
                                                    {"body_skin_equipped", "llama_body"},
                                                    {"trail_equipped", "fire"}}),
                                              kVersion, kLevel);
    EXPECT_EQ(dressed.hatSkin, "llama_head");
    EXPECT_EQ(dressed.bodySkin, "llama_body");
    EXPECT_EQ(dressed.trail, "fire");
}

// Stored data is fetched by key, so a key that is read but not asked for would look as if the
// player had never saved it.
TEST(ChallengeRunChoice, AsksForEveryKeyItReads) {
    const std::vector<std::string> keys = ChallengeRunKeys();
    for (const char* key : {"Y_challenge_level_id", "Y_challenge_time", "Y_challenge_recording",
                            "challenge_recording", "head_skin_equipped"})
        EXPECT_NE(std::find(keys.begin(), keys.end(), key), keys.end()) << key;
}

// A run is copied when its version is exactly one below the current one, here 4 against 5. Version
// 5 is still today's and 3 is too old; both give an empty map, which means nothing is to be
// written.
TEST(YesterdaySwap, CopiesOnlyARunOfYesterdaysChallenge) {
    const PlayerData yesterdays = Data({{"challenge_version", "4"},
                                        {"challenge_recording", "R"},
                                        {"challenge_level_id", "vale_ponte"},
                                        {"challenge_time", "123"}});
    struct Case {
        const char* name;
        PlayerData data;
        bool copies;
    };
    const Case cases[] = {
        {"nothing stored", {}, false},
        {"yesterday's run", yesterdays, true},
        {"today's run: the copy it has stays",
         Data({{"challenge_version", "5"}, {"challenge_recording", "R"}}), false},
        {"two days old: dropped", Data({{"challenge_version", "3"}, {"challenge_recording", "R"}}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(!YesterdayKeys(c.data, kVersion).empty(), c.copies);
    }
    const auto keys = YesterdayKeys(yesterdays, kVersion);
    // The values are carried over unchanged under the Y_ prefix, version included, so the copy can
    // later be matched against its own race.
    EXPECT_EQ(keys, (std::map<std::string, std::string>{{"Y_challenge_recording", "R"},
                                                        {"Y_challenge_version", "4"},
                                                        {"Y_challenge_level_id", "vale_ponte"},
                                                        {"Y_challenge_time", "123"}}));
    // Keys it lacks are copied empty, so no older copy survives beside the new one.
    EXPECT_EQ(YesterdayKeys(Data({{"challenge_version", "4"}}), kVersion).at("Y_challenge_recording"), "");
}

// A time is sent when there is no entry, when the entry holds no time, or when it is strictly
// faster. An equal time is not sent, as it would change nothing.
TEST(ChallengeSubmission, SendsOnlyARunThatImprovesTheEntry) {
    auto entry = [](float seconds) {
        LeaderboardEntry e;
        // Entries hold a stat and not seconds, so the time goes through the same conversion as a
        // real entry. The equal case converts 30 there and back for the same reason: rounding must
        // not make it look faster.
        e.statValue = KorvexSettings::SecondsToStat(seconds);
        return std::optional<LeaderboardEntry>(e);
    };
    LeaderboardEntry unranked;
    // A stat of 0 stands for an entry without a time; read as a result, it would be compared with
    // the new run.
    unranked.statValue = 0;
    struct Case {
        const char* name;
        std::optional<LeaderboardEntry> last;
        float time;
        bool sends;
    };
    const Case cases[] = {
        {"no entry yet", std::nullopt, 40, true},
        {"an entry without a time", unranked, 40, true},
        {"faster than the entry", entry(30), 25, true},
        {"slower than the entry", entry(30), 35, false},
        {"as fast as the entry", entry(30), KorvexSettings::StatToSeconds(KorvexSettings::SecondsToStat(30)),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ImprovesChallengeEntry(c.last, c.time), c.sends);
    }
}

}  // namespace
}  // namespace korvex::test
