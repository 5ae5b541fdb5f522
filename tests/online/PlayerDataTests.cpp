/*
 * Exercises the path of player data from the facade to the service and back into its cache, the
 * device preferences and a save. The tests write either through the facade, in silent batches, or
 * straight over HTTP with a player's ticket, then compare the cached fields with what the service
 * reports. The mirror tests use preference files in the temporary folder, and the restore test
 * joins both halves. The closing table test needs no service: it checks which startup action
 * follows from a loaded save.
 */
#include "engine/platform/Preferences.h"
#include "online/OnlineFixture.h"
#include "online/PlayerPrefsSync.h"
#include "online/ProgressRestore.h"

namespace korvex::test {
namespace {

using VelmorLib::Playfab::GetUserDataResult;
using VelmorLib::Playfab::kTickZero;
using VelmorLib::Playfab::PlayerPrefsSync;

class FacadePlayerDataTest : public OnlineTest {
protected:
    // Adds the name change and 25 trophies to the initial-item requests, so a single Batch call
    // leaves an account with items, a display name and a balance for the restore test to copy.
    std::vector<engine::Routine> GiveInitialItemsAndName() {
        std::vector<engine::Routine> requests = facade().GiveInitialItems();
        requests.push_back(facade().ChangeDisplayName("Bia"));
        requests.push_back(facade().AddTrophies(25));
        return requests;
    }
};

TEST_F(FacadePlayerDataTest, OthersReadOnlyPublicKeysAndAForgedOrMissingTicketIsRefused) {
    // This player logs in directly at the service, so the facade's own ticket is untouched and the
    // two accounts stay apart.
    backend::test::Player other = service().Login("data-other");
    ASSERT_EQ(
        service()
            .Post("/v1/me/data", {{"data", {{"trail_equipped", "fire_trail"}}}, {"permission", "public"}},
                  other.ticket)
            .status,
        200);
    // Permission applies to a whole write, so the private key needs a second post of its own.
    ASSERT_EQ(service()
                  .Post("/v1/me/data",
                        {{"data", {{"free_trophy_timestamp", "5"}}}, {"permission", "private"}}, other.ticket)
                  .status,
              200);

    backend::test::Player me = Login("data-me");
    // The two writes end up on opposite sides of the permission line: the hat must be visible to
    // the other player and the collected prize must not.
    FailureRegistry written = Batch(Routines(facade().EquipHatSkin("llama_head")));
    EXPECT_FALSE(written.requestError);
    written = Batch(Routines(facade().RegisterPrizeCollected(3)));
    EXPECT_FALSE(written.requestError);

    // What the other player sees of mine, and what I see of theirs.
    auto seen = service().Get("/v1/players/" + me.id + "/data", other.ticket);
    ASSERT_EQ(seen.status, 200) << seen;
    EXPECT_TRUE(seen.body["data"].contains("head_skin_equipped"));
    EXPECT_FALSE(seen.body["data"].contains("collected_prizes"));
    // Passing nullopt names no keys, so the answer holds whatever the caller may read: the public
    // trail without the private timestamp.
    auto theirs = Take(facade().GetUserData(other.id, std::nullopt));
    // Take returns an empty value when the routine yields nothing, so this must hold before the
    // result is dereferenced.
    ASSERT_TRUE(theirs);
    EXPECT_EQ(theirs->data.count("trail_equipped"), 1u);
    EXPECT_EQ(theirs->data.count("free_trophy_timestamp"), 0u);
    auto asked = Take(facade().GetUserData(other.id, std::vector<std::string>{"free_trophy_timestamp"}));
    ASSERT_TRUE(asked);
    EXPECT_TRUE(asked->data.empty()) << "not even when asked for by name";

    // No ticket at all is refused outright.
    facade().Client().SetTicket("");
    // An empty ticket ends in a 401 with no renewed login, unlike the forged one further down. The
    // refused routine is kept in retryMethodList, hence one entry.
    FailureRegistry refused = Batch(Routines(facade().EquipTrail("stolen_trail")));
    ASSERT_TRUE(refused.requestError);
    EXPECT_EQ(refused.requestError->status, 401);
    EXPECT_EQ(refused.retryMethodList.size(), 1u);
    // Reads with the ticket saved at login, because the client's own ticket is now empty.
    auto mine = service().Get("/v1/me/data", me.ticket);
    EXPECT_FALSE(mine.body["data"].contains("trail_equipped"));

    // A forged one is refused too; the facade then logs in as itself, so the write lands in its
    // own account and nowhere else.
    facade().Client().SetTicket("forged-ticket-0123456789");
    EXPECT_FALSE(Batch(Routines(facade().EquipTrail("own_trail"))).requestError);
    EXPECT_EQ(facade().loggedPlayerId, me.id);
    mine = service().Get("/v1/me/data", me.ticket);
    // The same key now holds a different value in each account, which shows that the renewed login
    // did not write to the other player.
    EXPECT_EQ(mine.body["data"]["trail_equipped"]["value"], "own_trail");
    auto others = service().Get("/v1/me/data", other.ticket);
    EXPECT_EQ(others.body["data"]["trail_equipped"]["value"], "fire_trail");
}

TEST_F(FacadePlayerDataTest, CachingAPlayerWithoutDataGivesTheDefaults) {
    Login("data-empty");
    // The fields are given values that differ from the defaults, so the checks can tell what
    // caching resets from what it leaves alone. The lists and skins go to defaults, while the two
    // numbers keep 7 and 12 because the service holds nothing for them.
    facade().maxTrophy = 7;
    facade().lastLeaderboardPrizeAcquired = 12;
    facade().shownPowerups = {"old"};
    Run(facade().CacheUserData());
    EXPECT_TRUE(facade().shownPowerups.empty());
    EXPECT_TRUE(facade().collectedPrizes.empty());
    EXPECT_EQ(facade().headSkinEquipped, "stickman_head");
    EXPECT_EQ(facade().bodySkinEquipped, "stickman_body");
    EXPECT_EQ(facade().trailEquipped, "default_trail");
    EXPECT_EQ(facade().lastFreeTrophyAcquired, kTickZero);
    EXPECT_EQ(facade().lastNicknameChanged, kTickZero);
    EXPECT_EQ(facade().maxTrophy, 7);
    EXPECT_EQ(facade().lastLeaderboardPrizeAcquired, 12);
}

TEST_F(FacadePlayerDataTest, AValueThatDoesNotReadStopsOnlyItself) {
    backend::test::Player me = Login("data-bad-key");
    // The service stores every value here as text, including the lists and the preferences mirror.
    // Only trophy_max fails to parse, and the keys around it must still be read.
    nlohmann::json data = {
        {"trophy_max", "lots"},
        {"collected_prizes", "[1, 4]"},
        {"shown_powerups", "[\"powerup_boost\"]"},
        {"free_trophy_timestamp", "638000000000000000"},
        {"last_leaderboard_prize_acquired", "41"},
        {"body_skin_equipped", "llama_body"},
        {"PlayerPrefs", R"({"SFXVolume": {"name": "SFXVolume", "type": "float", "value": "0.25"}})"}};
    ASSERT_EQ(service().Post("/v1/me/data", {{"data", data}, {"permission", "private"}}, me.ticket).status,
              200);
    facade().maxTrophy = 9;
    // The local volume differs from the 0.25 in the mirror, so a restore slipped into caching
    // would show up as a changed value.
    engine::Preferences::Get().SetFloat("SFXVolume", 0.75f);
    Run(facade().CacheUserData());
    EXPECT_EQ(facade().maxTrophy, 9) << "the bad value is skipped";
    EXPECT_EQ(facade().collectedPrizes, (std::vector<int32_t>{1, 4}));
    EXPECT_EQ(facade().shownPowerups, std::vector<std::string>{"powerup_boost"});
    EXPECT_EQ(VelmorLib::Playfab::ToTicks(facade().lastFreeTrophyAcquired), 638000000000000000);
    EXPECT_EQ(facade().lastLeaderboardPrizeAcquired, 41);
    EXPECT_EQ(facade().bodySkinEquipped, "llama_body");
    // The cache keeps the raw text even though the typed field rejected it.
    EXPECT_EQ(facade().cachedUserData.at("trophy_max").value, "lots");
    EXPECT_FLOAT_EQ(engine::Preferences::Get().GetFloat("SFXVolume"), 0.75f)
        << "the cloud copy of the preferences waits for an explicit restore";
    // Preferences::Get is shared between tests, so the key is removed for those that follow.
    engine::Preferences::Get().DeleteKey("SFXVolume");
}

TEST_F(FacadePlayerDataTest, AWriteBeyondTheSizeLimitIsRefusedAndTheCacheKept) {
    Login("data-large");
    Run(facade().CacheUserData());
    // A copy, not a reference, so later changes to the cache cannot alter it.
    auto before = facade().cachedUserData;
    // 300 * 1024 is 307200 bytes of value, which the service answers with 413.
    FailureRegistry refused = Batch(Routines(facade().UpdateUserData(
        "challenge_recording", std::string(300 * 1024, 'A'), UserDataPermission::Public)));
    ASSERT_TRUE(refused.requestError);
    EXPECT_EQ(refused.requestError->status, 413);
    // The condition can't hold, so this simply runs up to 30 frames, giving a late cache refresh
    // time to land before the sizes are compared.
    StepUntil([] { return false; }, 30);
    EXPECT_EQ(before.size(), facade().cachedUserData.size());
}

TEST_F(FacadePlayerDataTest, PreferencesGoToTheCloudAndComeBackOnRestore) {
    backend::test::Player me = Login("data-prefs");
    // An object on its own file keeps this test away from the shared preferences.
    engine::Preferences local(temp().path() / "local.xml");
    local.SetInt("Sessions", 3);
    local.SetFloat("SFXVolume", 0.5f);
    local.SetString("nick", "Ana");
    local.SetInt("DeviceOnly", 1);
    const std::vector<std::string> ignored = {"DeviceOnly"};
    auto mirror = PlayerPrefsSync::CollectPlayerPrefs(local, ignored);
    EXPECT_EQ(mirror.count("DeviceOnly"), 0u);
    // Each entry carries its name, its type and its value as text, so the integer 3 is held as "3"
    // of type "int".
    EXPECT_EQ(mirror.at("Sessions"), (PlayerPrefsSync::PlayerPrefData{"Sessions", "int", "3"}));

    PlayerPrefsSync* sync = Spawn("Sync").AddComponent<PlayerPrefsSync>();
    Run(sync->UpdateCloudPlayerPrefs(mirror));
    auto stored = service().Get("/v1/me/data?keys=PlayerPrefs", me.ticket);
    ASSERT_EQ(stored.status, 200) << stored;
    EXPECT_EQ(stored.body["data"]["PlayerPrefs"]["permission"], "private");

    engine::Preferences restored(temp().path() / "restored.xml");
    // A key that the mirror lacks, present before the restore so that its removal can be seen.
    restored.SetInt("Stale", 1);
    auto count = PlayerPrefsSync::RestoreFromMirror(
        stored.body["data"]["PlayerPrefs"]["value"].get<std::string>(), restored);
    ASSERT_TRUE(count) << count.error();
    // Four preferences were set and DeviceOnly was ignored, which leaves Sessions, SFXVolume and
    // nick.
    EXPECT_EQ(count.value(), 3);
    EXPECT_FALSE(restored.HasKey("Stale")) << "a restore starts from no preferences";
    EXPECT_EQ(restored.GetInt("Sessions"), 3);
    EXPECT_FLOAT_EQ(restored.GetFloat("SFXVolume"), 0.5f);
    EXPECT_EQ(restored.GetString("nick"), "Ana");
}

TEST_F(FacadePlayerDataTest, ARestoreSkipsBadEntriesAndABadMirrorChangesNothing) {
    engine::Preferences prefs(temp().path() / "prefs.xml");
    prefs.SetInt("Kept", 5);
    // Neither text that fails to parse nor JSON whose root is an array may clear the existing
    // preferences, so the mirror has to be checked before anything is deleted.
    EXPECT_FALSE(PlayerPrefsSync::RestoreFromMirror("not json", prefs));
    EXPECT_FALSE(PlayerPrefsSync::RestoreFromMirror("[1, 2]", prefs));
    EXPECT_EQ(prefs.GetInt("Kept"), 5);

    const char* mirror = R"({
        "Good": {"name": "Good", "type": "int", "value": "7"},
        "NoType": {"name": "NoType", "value": "1"},
        "OddType": {"name": "OddType", "type": "bool", "value": "1"},
        "NotAnInt": {"name": "NotAnInt", "type": "int", "value": "seven"},
        "NotAnObject": 3,
        "Text": {"name": "Text", "type": "string", "value": "olá"}})";
    auto count = PlayerPrefsSync::RestoreFromMirror(mirror, prefs);
    ASSERT_TRUE(count) << count.error();
    // Of the six entries, Good and Text are restored. The others lack a type, have an unknown
    // type, hold a non-numeric int or are not objects. Kept disappears as well, because this
    // mirror is readable and a restore starts from nothing.
    EXPECT_EQ(count.value(), 2);
    EXPECT_EQ(prefs.GetInt("Good"), 7);
    EXPECT_EQ(prefs.GetString("Text"), "olá");
    for (const char* skipped : {"NoType", "OddType", "NotAnInt", "NotAnObject", "Kept"})
        EXPECT_FALSE(prefs.HasKey(skipped)) << skipped;
}

TEST_F(FacadePlayerDataTest, ARestoreCopiesTheBackendProgressIntoAFreshSave) {
    backend::test::Player me = Login("data-restore");
    ASSERT_FALSE(Batch(GiveInitialItemsAndName()).requestError);
    // The mirror is itself JSON, dumped to text below because it is stored as the value of one
    // data key.
    nlohmann::json mirror = {{"Sessions", {{"name", "Sessions"}, {"type", "int"}, {"value", "4"}}}};
    ASSERT_EQ(service()
                  .Post("/v1/me/data",
                        {{"data", {{"PlayerPrefs", mirror.dump()}}}, {"permission", "private"}}, me.ticket)
                  .status,
              200);

    KorvexSave fresh;
    fresh.Initialize();
    engine::Preferences prefs(temp().path() / "restore.xml");
    // Sessions exists on both sides with different values, and LocalOnly exists just here, so
    // replacing can be told from merging.
    prefs.SetInt("Sessions", 1);
    prefs.SetInt("LocalOnly", 1);
    EXPECT_TRUE(Take(VelmorLib::Playfab::RestoreProgress(facade(), fresh, prefs)));
    EXPECT_EQ(fresh.GetData("head_skin_equipped", ""), "stickman_head");
    EXPECT_EQ(fresh.GetData("initialItems", ""), "true");
    EXPECT_EQ(fresh.GetData("DisplayName", ""), "Bia");
    EXPECT_TRUE(fresh.HasItemInInventory("stickman_head"));
    // The 25 trophies added in the batch come back as the save's currency.
    EXPECT_EQ(fresh.currency, 25);
    EXPECT_EQ(prefs.GetInt("Sessions"), 4);
    EXPECT_FALSE(prefs.HasKey("LocalOnly"));

    // Without the service nothing is copied.
    service().Stop();
    KorvexSave untouched;
    untouched.Initialize();
    // A failed restore yields false and must leave both targets as they were: the new save gets no
    // DisplayName, and Sessions keeps the 4 from the earlier restore.
    EXPECT_FALSE(Take(VelmorLib::Playfab::RestoreProgress(facade(), untouched, prefs)));
    service().Start();
    // userData may be null on a save that was not filled, so it is tested before the lookup.
    EXPECT_FALSE(untouched.userData && untouched.userData->count("DisplayName"));
    EXPECT_EQ(prefs.GetInt("Sessions"), 4);
}

// Checks a plain decision on the loaded record and the force flag. A KorvexSave with a DisplayName
// is current, one without it still needs the new game setup, and a record of the base class is
// replaced.
TEST(StartupSaveRules, WhatTheLoaderDoesWithTheLoadedRecord) {
    VelmorLib::Saving::SaveGame older;
    KorvexSave setUp;
    setUp.SetData("DisplayName", "Ana");
    KorvexSave neverSetUp;
    struct Case {
        const char* name;
        const VelmorLib::Saving::SaveGame* loaded;
        bool force;
        bool replace, ask, setup;
    };
    // Forcing a current save adds the download question without replacing the save. An older class
    // brings both, even when unforced.
    const std::vector<Case> table = {
        {"current", &setUp, false, false, false, false},
        {"current, forced", &setUp, true, false, true, false},
        {"older class", &older, false, true, true, false},
        {"never set up", &neverSetUp, false, false, false, true},
    };
    for (const Case& c : table) {
        auto rule = VelmorLib::Playfab::ChooseStartupSaveRule(c.loaded, c.force);
        EXPECT_EQ(rule.replaceWithFresh, c.replace) << c.name;
        EXPECT_EQ(rule.askToDownload, c.ask) << c.name;
        EXPECT_EQ(rule.giveNewGameSetup, c.setup) << c.name;
    }
}

}  // namespace
}  // namespace korvex::test
