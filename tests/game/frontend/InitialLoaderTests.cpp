// The first scene as a player meets it: a first start, later starts, an older build's save, a
// cloud download that works or fails, a damaged save. Popups are answered by touches.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "game/frontend/FrontendFixture.h"
#include "online/AnalyticsManager.h"
#include "online/AppRestarter.h"
#include "online/MobileAdManager.h"
#include "online/PlayerPrefsSync.h"
#include "persistence/save/SaveSystem.h"
#include "race/LevelHandOver.h"
#include "support/LogCapture.h"
#include "ui/audio/OSTManager.h"
#include "ui/audio/SoundManager.h"

namespace korvex::test {
namespace {

using VelmorLib::Playfab::PlayerPrefsSync;
using VelmorLib::Playfab::PlayfabManager;
using VelmorLib::Saving::SaveSystem;

// Takes the scene name from world 0 of the default settings, so the tests follow the shipped level
// list instead of fixed names. `level` counts from zero, and at() throws on an index past the
// list. The result refers into the settings, so it lives as long as they do.
const std::string& FirstCourse(int level) {
    return KorvexSettings::GetDefaultSettings()->GetWorld(0)->levels.at(static_cast<size_t>(level));
}

// Looks for `text` inside one log entry at a time. A text with line breaks is found when a single
// entry holds all of it, and one spread over two entries is not. Tests use it both ways, to
// require a line and to rule one out.
bool Logged(const LogCapture& log, const std::string& text) {
    for (const auto& line : log.Lines())
        if (line.text.find(text) != std::string::npos) return true;
    return false;
}

/// A save file of the library's base record, as an older build wrote it.
void WriteOldSave(float timePlayed) {
    // The base record, not a KorvexSave, is what makes the file count as an older one when the
    // game starts.
    VelmorLib::Saving::SaveGame old;
    old.Initialize();
    old.timePlayed = timePlayed;
    // A balance that must not survive: the migration test expects 0 afterwards, so a carried-over
    // 999 would show.
    old.currency = 999;
    ASSERT_TRUE(SaveSystem::SaveGame(old));
}

// Adds nothing to the fixture. It gives these tests their suite name and is the base of the cloud
// and damaged-save fixtures below.
class InitialLoaderTest : public FrontendTest {};

TEST_F(InitialLoaderTest, FirstStartMakesTheManagersAndANewGameAndGoesToTheFirstCourse) {
    // Captures from before the start, so that the later check for the absent question covers the
    // whole start-up.
    LogCapture log;
    StartGame();
    ASSERT_TRUE(ReachScene(FirstCourse(0)));

    // Each manager once, kept for the scenes to come.
    EXPECT_NE(PlayfabManager::Instance().Get(), nullptr);
    EXPECT_NE(PlayerPrefsSync::Instance().Get(), nullptr);
    EXPECT_NE(VelmorLib::Audio::SoundManager::Instance().Get(), nullptr);
    EXPECT_NE(VelmorLib::Audio::OSTManager::Instance().Get(), nullptr);
    EXPECT_NE(VelmorLib::Popup::PopupManager::Instance().Get(), nullptr);
    EXPECT_NE(VelmorLib::Playfab::AppRestarter::Instance().Get(), nullptr);
    // Instance() would look the same with a duplicate about; counting the live objects is what
    // shows there is one.
    EXPECT_EQ(engine::FindObjectsOfType<PlayfabManager>().size(), 1u);
    EXPECT_EQ(engine::FindObjectsOfType<VelmorLib::Saving::SaveGameManager>().size(), 1u);

    KorvexSave* save = LiveSave();
    ASSERT_NE(save, nullptr);
    EXPECT_TRUE(save->fetchedFromCloud) << "a first start asks nothing";
    EXPECT_EQ(save->sessionCount, 1);
    EXPECT_EQ(save->GetData("head_skin_equipped", ""), "stickman_head");
    EXPECT_EQ(save->GetData("body_skin_equipped", ""), "stickman_body");
    EXPECT_EQ(save->GetData("trail_equipped", ""), "default_trail");
    EXPECT_GT(save->GetItemAmount("stickman_head"), 0) << "the bundle's contents, not the bundle";
    EXPECT_EQ(save->GetItemAmount("initial_items"), 0);
    EXPECT_EQ(engine::Preferences::Get().GetInt("Sessions"), 1);
    EXPECT_EQ(engine::Time::TargetFrameRate(), 60);

    // All of it is on disk already.
    auto onDisk = SaveSystem::ReadFile(SaveSystem::SavePath());
    ASSERT_TRUE(onDisk) << onDisk.error();
    // Compares the live record with the file read back, so a difference made after the last write
    // would show here.
    EXPECT_TRUE(save->Equals(*onDisk.value()));
    EXPECT_FALSE(Logged(log, "Baixar progresso")) << "no question";

    // The player's properties go to analytics when it next asks for them.
    auto* analytics = VelmorLib::Analytics::AnalyticsManager::Instance().Get();
    ASSERT_NE(analytics, nullptr);
    // At 1/60 s a frame this is about 360 frames, far below StepUntil's limit of 20000.
    ASSERT_TRUE(StepUntil([] { return engine::Time::GameTime() > 6; }));
    analytics->UpdateUserProperties();
    EXPECT_EQ(analytics->UserProperties().at("sessions"), "1");
    EXPECT_EQ(analytics->UserProperties().at("time_played"), "<3min");
    // The heading and the first property have to be in one log entry, with the play time listed
    // first, for this text to match.
    EXPECT_TRUE(Logged(log, "== User Properties ==\n\ttime_played = <3min\n"));
    EXPECT_NE(VelmorLib::Ads::MobileAdManager::Instance().Get(), nullptr);
}

// Runs the four combinations of the two flags in one game. The first flag is decisive: 0/1 still
// leads to the first course, and the second flag matters once the first is set. Both set leads to
// the menu.
TEST_F(InitialLoaderTest, TheTutorialFlagsChooseWhereTheGameStarts) {
    struct Case {
        int first, second;
        std::string scene;
        /// The course handed to the level, -1 for the menu.
        int level;
    };
    for (const Case& c : {Case{0, 0, FirstCourse(0), 0}, Case{1, 0, FirstCourse(1), 1},
                          Case{0, 1, FirstCourse(0), 0}, Case{1, 1, InitialLoader::kMainMenuScene, -1}}) {
        SCOPED_TRACE(std::to_string(c.first) + "/" + std::to_string(c.second));
        // The flags are written before the start or restart, because that is when the destination
        // is chosen from them.
        engine::Preferences::Get().SetInt("PlayedTutorial", c.first);
        engine::Preferences::Get().SetInt("PlayedTutorial2", c.second);
        // Every start after the first goes through the restart: the managers made anew.
        if (VelmorLib::Playfab::AppRestarter* restarter = VelmorLib::Playfab::AppRestarter::Instance().Get())
            restarter->RestartApp();
        else
            StartGame();
        ASSERT_TRUE(ReachScene(c.scene));
        // The menu starts no level, so there is no hand-over to look at.
        if (c.level < 0) continue;
        EXPECT_FALSE(LevelHandOver::Challenge());
        EXPECT_EQ(LevelHandOver::WorldIndex(), 0);
        EXPECT_EQ(LevelHandOver::LevelIndex(), c.level);
        // The next case starts from a level other than the one it expects.
        LevelHandOver::LevelIndex() = 5;
    }
}

// The test leaves both preference flags unset and marks the courses finished in the save instead.
// That they read 1 after the restart shows that the start-up took them over from the save.
TEST_F(InitialLoaderTest, ATutorialCourseTheSaveShowsFinishedIsNotPlayedAgain) {
    StartGame();
    ASSERT_TRUE(ReachScene(FirstCourse(0)));
    // GetLevelData gives access to the live record itself, so the change is in memory until the
    // save below writes it.
    for (int level : {0, 1}) LiveSave()->GetLevelData(0, level).finished = true;
    // The restart makes the managers anew and the record is read from disk again, so an unsaved
    // change would be lost.
    ASSERT_TRUE(VelmorLib::Saving::SaveGameManager::Instance()->SaveGame());
    VelmorLib::Playfab::AppRestarter::Instance().Get()->RestartApp();
    ASSERT_TRUE(ReachScene(InitialLoader::kMainMenuScene));
    EXPECT_EQ(engine::Preferences::Get().GetInt("PlayedTutorial"), 1);
    EXPECT_EQ(engine::Preferences::Get().GetInt("PlayedTutorial2"), 1);
}

TEST_F(InitialLoaderTest, ARestartFindsTheSaveAsItWasLeft) {
    FinishTutorials();
    StartGame();
    ASSERT_TRUE(ReachScene(InitialLoader::kMainMenuScene));
    KorvexSave* first = LiveSave();
    ASSERT_NE(first, nullptr);
    first->currency = 321;
    // Differs from the new-game value "stickman_head", so running the new-game setup a second time
    // would show.
    first->SetData("head_skin_equipped", "llama_head");
    const int items = first->GetItemAmount("stickman_head");
    ASSERT_TRUE(VelmorLib::Saving::SaveGameManager::Instance()->SaveGame());

    VelmorLib::Playfab::AppRestarter::Instance().Get()->RestartApp();
    // The menu is also the scene being left, so ReachScene alone could be satisfied by the old
    // one. The first start set the session count to 1; waiting for 2 makes sure the new start has
    // loaded the save. The null check covers the moment with no save manager or no record.
    ASSERT_TRUE(StepUntil([] { return LiveSave() != nullptr && LiveSave()->sessionCount == 2; }));
    ASSERT_TRUE(ReachScene(InitialLoader::kMainMenuScene));
    // Asked for again because `first` pointed into the record of the manager that the restart
    // replaced.
    KorvexSave* again = LiveSave();
    EXPECT_EQ(again->currency, 321);
    EXPECT_EQ(again->GetData("head_skin_equipped", ""), "llama_head");
    EXPECT_EQ(again->GetItemAmount("stickman_head"), items) << "the new-game items are given once";
    EXPECT_EQ(engine::Preferences::Get().GetInt("Sessions"), 2);
}

// Answering No takes the new-game path: preferences are wiped, the play time is carried over and
// the old file is set aside. The tutorial flags and the volume are set beforehand so that their
// loss can be seen.
TEST_F(InitialLoaderTest, AnOlderBuildsSaveKeepsItsPlayTimeAndANoStartsANewGame) {
    WriteOldSave(4321);
    FinishTutorials();
    engine::Preferences::Get().SetString("SFXVolume", "0.5");
    StartGame();
    // Besides finding the popup, WaitForPopup steps another 40 frames so that its buttons take
    // touches before the tap below.
    VelmorLib::Popup::PopupWindow* question = WaitForPopup("MessageYesNo");
    ASSERT_NE(question, nullptr) << "the older save is not trusted: the player is asked";
    EXPECT_EQ(dynamic_cast<VelmorLib::Popup::YesNoPopup*>(question)->titleText.Get()->text,
              "Baixar progresso da nuvem");
    TapIn(question, "Panel/No");

    // The preferences went, tutorial flags too: the first course follows.
    ASSERT_TRUE(ReachScene(FirstCourse(0)));
    EXPECT_FALSE(engine::Preferences::Get().HasKey("SFXVolume"));
    KorvexSave* save = LiveSave();
    ASSERT_NE(save, nullptr);
    EXPECT_GE(save->timePlayed, 4321) << "the play time survives the migration";
    // The play time goes on counting during the test, so it is checked as a range: from 4321 up to
    // 4400 leaves 79 seconds for the run itself.
    EXPECT_LT(save->timePlayed, 4400);
    EXPECT_EQ(save->currency, 0) << "nothing else of the old record";
    EXPECT_EQ(save->GetData("head_skin_equipped", ""), "stickman_head");
    auto onDisk = SaveSystem::ReadFile(SaveSystem::SavePath());
    ASSERT_TRUE(onDisk) << onDisk.error();
    // The cast fails on a base record, so a non-null result shows that the file was rewritten in
    // the game's own type.
    auto* written = dynamic_cast<KorvexSave*>(onDisk.value().get());
    ASSERT_NE(written, nullptr);
    EXPECT_TRUE(written->fetchedFromCloud) << "the next start asks no more";
    EXPECT_GE(written->timePlayed, 4321);

    bool keptOld = false;
    // Matches the start of the name and accepts whatever follows it.
    for (const auto& entry : std::filesystem::directory_iterator(SaveSystem::SavePath().parent_path()))
        keptOld |= entry.path().filename().string().starts_with("save.dat.old-format-");
    EXPECT_TRUE(keptOld) << "the older file is kept aside";
}

// Answering Yes with the service down leads to a notice, and accepting that leads to the same
// new-game path as a No, with the old play time kept.
TEST_F(InitialLoaderTest, AFailedCloudDownloadIsToldAndStartsANewGame) {
    LogCapture log;
    // Made before the start so that the game uses this facade and its dead address.
    MakeFacade(StoppedService());
    WriteOldSave(100);
    StartGame();
    // If the popup did not come, TapIn gets null and fails its own assertion. That leaves TapIn
    // but not the test, which then waits for the notice.
    TapIn(WaitForPopup("MessageYesNo"), "Panel/Yes");

    VelmorLib::Popup::PopupWindow* notice = WaitForPopup("Connection Fail Accept Only");
    ASSERT_NE(notice, nullptr) << "the player hears that the download failed";
    EXPECT_EQ(dynamic_cast<VelmorLib::Popup::YesNoPopup*>(notice)->titleText.Get()->text, "Falha ao baixar");
    TapIn(notice, "Panel/Accept");
    ASSERT_TRUE(ReachScene(FirstCourse(0)));
    KorvexSave* save = LiveSave();
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->GetData("head_skin_equipped", ""), "stickman_head") << "the new-game path";
    EXPECT_GE(save->timePlayed, 100);
    EXPECT_TRUE(save->fetchedFromCloud);
    EXPECT_FALSE(Logged(log, "Save puxado da nuvem"));
}

// Fills an account through the same facade the game will use afterwards. SeedAccount therefore has
// to run before StartGame, and the calls in it depend on their order: login first, then the writes
// to the account.
class CloudDownloadTest : public InitialLoaderTest {
protected:
    /// The player's account in the embedded service, as another device left it.
    void SeedAccount(const std::string& prefsMirror) {
        // An empty address selects the embedded service, which keeps its data in the test's
        // folder.
        PlayfabManager& facade = MakeFacade("");
        Run(facade.PlayfabLogin(facade.deviceUniqueIdentifier, {}));
        ASSERT_FALSE(facade.loggedPlayerId.empty());
        // The grants come as separate routines. Each is run to its end before the next, and moved
        // because running one takes it over.
        for (engine::Routine& grant : facade.GiveInitialItems()) Run(std::move(grant));
        // The preferences copy is stored as one text under its own key, beside an ordinary entry
        // the save should receive.
        Run(facade.UpdateUserData({{PlayerPrefsSync::kBackendKey, prefsMirror}, {"hat_skin", "llama_head"}},
                                  VelmorLib::Playfab::UserDataPermission::Private));
        Run(facade.AddTrophies(77));
        // Read back instead of assumed to be 77, since the account may hold some already. The
        // tests compare the save's currency with this value.
        trophies_ = facade.GetTrophies();
        ASSERT_GE(trophies_, 77);
    }
    // Runs a routine on the live facade by stepping frames until it ends, because a routine
    // advances with the frames. A facade must exist by then, and the wait fails after StepUntil's
    // 60 seconds.
    void Run(engine::Routine routine) {
        PlayfabManager* facade = PlayfabManager::Instance().Get();
        engine::RoutineHandle running = facade->StartRoutine(std::move(routine));
        ASSERT_TRUE(StepUntil([&] { return !running.IsRunning(); }));
    }
    // Set by SeedAccount, and 0 until then.
    int trophies_ = 0;
};

TEST_F(CloudDownloadTest, AYesCopiesTheAccountAndItsPreferences) {
    LogCapture log;
    // Each entry repeats its key and carries its type and its value as text. The tutorial flags
    // are in this copy and not set locally, so reaching the menu needs them applied before the
    // destination is chosen.
    SeedAccount(PlayerPrefsSync::ToJson({{"PlayedTutorial", {"PlayedTutorial", "int", "1"}},
                                         {"PlayedTutorial2", {"PlayedTutorial2", "int", "1"}},
                                         {"BGMVolume", {"BGMVolume", "float", "0.25"}}}));
    WriteOldSave(50);
    // Exists on this device alone, so it tells replacing the preferences from merging them.
    engine::Preferences::Get().SetString("LocalOnly", "x");
    StartGame();
    TapIn(WaitForPopup("MessageYesNo"), "Panel/Yes");

    // Tutorials done on the other device: straight to the menu.
    ASSERT_TRUE(ReachScene(InitialLoader::kMainMenuScene));
    engine::Preferences& prefs = engine::Preferences::Get();
    EXPECT_FALSE(prefs.HasKey("LocalOnly")) << "the cloud copy replaces the preferences";
    EXPECT_FLOAT_EQ(prefs.GetFloat("BGMVolume"), 0.25f);
    KorvexSave* save = LiveSave();
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->currency, trophies_);
    EXPECT_EQ(save->GetData("hat_skin", ""), "llama_head");
    EXPECT_GT(save->GetItemAmount("stickman_head"), 0) << "the account's inventory";
    EXPECT_GE(save->timePlayed, 50);
    EXPECT_TRUE(Logged(log, "Save puxado da nuvem"));
}

TEST_F(CloudDownloadTest, AGarbledCloudCopyOfThePreferencesLeavesTheLocalOnes) {
    // Text that does not parse as JSON, in the place of the preferences copy; the rest of the
    // account is in order.
    SeedAccount("{not json");
    WriteOldSave(50);
    // Without these flags the game would go to the first course, so the menu shows that the local
    // preferences were kept.
    FinishTutorials();
    engine::Preferences::Get().SetString("LocalOnly", "x");
    StartGame();
    TapIn(WaitForPopup("MessageYesNo"), "Panel/Yes");
    ASSERT_TRUE(ReachScene(InitialLoader::kMainMenuScene)) << "the local tutorial flags stand";
    EXPECT_EQ(engine::Preferences::Get().GetString("LocalOnly"), "x");
    ASSERT_NE(LiveSave(), nullptr);
    EXPECT_EQ(LiveSave()->currency, trophies_) << "the rest of the download went on";
}

class DamagedSaveTest : public InitialLoaderTest {
protected:
    /// save.dat unreadable, with or without a good backup beside it; the first start from there.
    void StartOnDamagedSave(bool goodBackup, const std::string& title, int currency) {
        // An ofstream makes no folders, and the game has not run yet to make this one.
        std::filesystem::create_directories(SaveSystem::SavePath().parent_path());
        if (goodBackup) {
            KorvexSave kept;
            kept.Initialize();
            // Tells the backup from a new game, which starts with 0.
            kept.currency = 77;
            // Set because the check at the end expects this skin in both cases: here it comes from
            // the backup, without one from the new-game items.
            kept.SetData("body_skin_equipped", "stickman_body");
            ASSERT_TRUE(SaveSystem::WriteFile(SaveSystem::BackupPath(), kept));
        }
        // The stream is a temporary, so the file is written and closed at the end of this
        // statement, before the game starts.
        std::ofstream(SaveSystem::SavePath(), std::ios::binary) << "not a save at all";
        StartGame();
        VelmorLib::Popup::PopupWindow* notice = WaitForPopup("Connection Fail Accept Only");
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(dynamic_cast<VelmorLib::Popup::YesNoPopup*>(notice)->titleText.Get()->text, title);
        EXPECT_FALSE(VelmorLib::Transitions::Transition::ST().Get()) << "the game waits for the player";
        TapIn(notice, "Panel/Accept");
        // No tutorial flag is set and neither save has a finished course, so both cases lead to
        // the first course.
        ASSERT_TRUE(ReachScene(FirstCourse(0)));
        ASSERT_NE(LiveSave(), nullptr);
        EXPECT_EQ(LiveSave()->currency, currency);
        EXPECT_EQ(LiveSave()->GetData("body_skin_equipped", ""), "stickman_body");
    }
};

TEST_F(DamagedSaveTest, ALostSaveIsToldAndANewGameBegins) {
    StartOnDamagedSave(false, "Progresso perdido", 0);
}

TEST_F(DamagedSaveTest, ASaveTakenFromItsBackupIsToldAndKept) {
    StartOnDamagedSave(true, "Progresso recuperado", 77);
}

TEST(InitialLoaderPlayTime, BucketsAtTheirEdges) {
    const std::pair<float, const char*> cases[] = {
        {0, "<3min"},     {179.9f, "<3min"}, {180, "<10min"}, {599, "<10min"},  {600, "<30min"},
        {1799, "<30min"}, {1800, ">1hr"},    {10800, ">1hr"}, {10801, ">3hrs"},
    };
    for (const auto& [seconds, bucket] : cases)
        EXPECT_EQ(InitialLoader::GetTimePlayedString(seconds), bucket) << seconds;
}

// Follows a value through its stages: defaults first, then accepted values that wait, then
// activation, which makes them count. The type is checked on reading, so one value of the wrong
// type does not make Accept refuse the others.
TEST(RemoteConfigValues, FetchedValuesCountOnlyOnceActivatedAndOnlyWithTheirType) {
    RemoteConfig config;
    config.SetDefaults({{"interval", 180.0}, {"resets", false}});
    ASSERT_TRUE(config.Accept(nlohmann::json{{"interval", 90}, {"resets", "yes"}}));
    EXPECT_DOUBLE_EQ(config.GetDouble("interval"), 180) << "not yet activated";
    ASSERT_TRUE(config.Activate());
    // The fetched 90 is a whole number in the JSON and still reads as a double.
    EXPECT_DOUBLE_EQ(config.GetDouble("interval"), 90);
    EXPECT_FALSE(config.GetBool("resets")) << "a text is no bool: the default";
    // Neither fetched nor given a default, so it reads as false.
    EXPECT_FALSE(config.GetBool("absent"));
    EXPECT_FALSE(config.Accept(nlohmann::json::array())) << "only an object is a configuration";
    // The refused array leaves the values already active as they were.
    EXPECT_DOUBLE_EQ(config.GetDouble("interval"), 90);
}

}  // namespace
}  // namespace korvex::test
