/*
 * Runs the game's start as one routine: settings, save, notices about the save, analytics and
 * remote values, the cloud question, then the first scene. The steps run strictly in turn and
 * `save` links them: LoadGame points it at the object SaveGameManager owns, SyncLocalData may swap
 * that object and repoint it, and LoadScene reads it to choose between a tutorial and the menu.
 * Progress flags and counters live in Preferences, beside the save, so a new game has to reset
 * both. Meanwhile OnFrame eases the loading bar, whatever step the routine has reached.
 */
#include "frontend/InitialLoader.h"

#include "engine/core/Time.h"
#include "engine/platform/Log.h"
#include "engine/platform/Preferences.h"
#include "online/AnalyticsManager.h"
#include "online/PlayfabManager.h"
#include "online/ProgressRestore.h"
#include "persistence/save/KorvexSave.h"
#include "persistence/save/SaveGameManager.h"
#include "persistence/settings/KorvexSettings.h"
#include "race/LevelHandOver.h"
#include "ui/popup/PopupManager.h"
#include "ui/transition/Transition.h"

namespace korvex {

using VelmorLib::Playfab::PlayfabManager;
using VelmorLib::Popup::PopupManager;
using VelmorLib::Popup::YesNoPopup;
using VelmorLib::Popup::YesNoPopupResponse;
using VelmorLib::Saving::SaveFileState;
using VelmorLib::Saving::SaveGameManager;

namespace {

constexpr const char* kInitialItems = "initial_items";
// The same keys name the defaults and the later reads in AnalyticsSetup, so both sides must keep
// using these constants.
constexpr const char* kIntervalKey = "secondsBetweenEachInterstitial";
constexpr const char* kResetAfterRewardedKey = "interstitialTimerResetsAfterRewarded";

// Without settings the list is empty, and SyncLevelData is still called with it.
std::vector<int> LevelCounts() {
    const KorvexSettings* settings = KorvexSettings::GetDefaultSettings();
    return settings ? settings->GetLevelCounts() : std::vector<int>{};
}

}  // namespace

// Changes the save in memory only; both callers write it to disk afterwards.
void GiveNewGameSetup(KorvexSave& save) {
    save.AddItemToInventory(kInitialItems, 1);
    save.SetData("head_skin_equipped", "stickman_head");
    save.SetData("trail_equipped", "default_trail");
    save.SetData("body_skin_equipped", "stickman_body");
}

void InitialLoader::OnStart() {
    StartRoutine(StartupRoutine());
}

void InitialLoader::OnFrame() {
    VelmorLib::UI::ProgressBar* bar = loadingProgress.Get();
    if (!bar) return;
    const float target = targetLoad * bar->maxValue;
    // At 60 frames a second Delta() * 60 is 1, so each frame closes a tenth of the remaining gap:
    // towards 100 the bar goes 0, 10, 19, 27.1.
    bar->value += engine::Time::Delta() * ((target - bar->value) / 10) * 60;
}

// The order matters: analytics reads the play time from the save, so LoadGame comes first, and
// LoadScene comes last because SyncLocalData may replace the save and clear the tutorial flags it
// reads.
engine::Routine InitialLoader::StartupRoutine() {
    Setup();
    LoadGame();
    co_await TellSaveTrouble();
    co_await AnalyticsSetup();
    co_await SyncLocalData();
    // What the start changed (the start count, a restored or cleared store) outlives a crash.
    engine::Preferences::Get().Save();
    LoadScene();
}

void InitialLoader::Setup() {
    engine::Time::SetTargetFrameRate(60);
    engine::Preferences& prefs = engine::Preferences::Get();
    // Kept in Preferences, apart from the save's own sessionCount, so it counts even when no save
    // can be loaded.
    prefs.SetInt("Sessions", prefs.GetInt("Sessions", 0) + 1);
    VelmorLib::Transitions::Transition::InstallDefaultFromSettings();
}

void InitialLoader::LoadGame() {
    SaveGameManager* saves = SaveGameManager::Instance();
    // `save` stays null on this path; the later steps test for that, so the start still reaches a
    // scene.
    if (!saves) {
        engine::Log::Error("InitialLoader: the scene has no SaveGameManager; nothing will be saved");
        return;
    }
    const VelmorLib::Saving::SaveGame* loaded = nullptr;
    // The callback has to run before LoadGame returns, since the rule on the next line is chosen
    // from `loaded`.
    saves->LoadGame<KorvexSave>([&loaded, saves](KorvexSave*) { loaded = saves->saveGame.get(); });
    const auto rule = VelmorLib::Playfab::ChooseStartupSaveRule(loaded, false);
    // This branch reads through `loaded`, so the rule may ask for a replacement only when a save
    // was loaded.
    if (rule.replaceWithFresh) {
        engine::Log::Warning("Save é null, provavelmente tá salvo o tipo errado de save (antigo)");
        // Copied out first: `loaded` points into the object that the assignment to saveGame
        // destroys.
        const float timePlayed = loaded->timePlayed;
        auto fresh = std::make_unique<KorvexSave>();
        fresh->Initialize();
        fresh->timePlayed = timePlayed;
        saves->saveGame = std::move(fresh);
        (void)saves->SaveGame();
    }
    // A view of the manager's object, not an owner. It is null when the manager holds no save or
    // one of another type, and must be set again whenever saveGame is replaced.
    save = dynamic_cast<KorvexSave*>(saves->saveGame.get());
    if (!save) return;
    // Set for every save that was not replaced, new games included, whether or not a cloud was
    // involved. It makes SyncLocalData return early unless forceDownloadSave is on.
    if (!rule.replaceWithFresh) save->fetchedFromCloud = true;
    save->SyncLevelData(LevelCounts());
    ++save->sessionCount;
    if (rule.giveNewGameSetup) GiveNewGameSetup(*save);
    // A new game's items and the start count are on disk before anything can go wrong.
    (void)saves->SaveGame();
}

engine::Routine InitialLoader::TellSaveTrouble() {
    SaveGameManager* saves = SaveGameManager::Instance();
    if (!saves) co_return;
    if (saves->lastLoad.state == SaveFileState::Unreadable) {
        // Told once: the flag would otherwise repeat the notice after an in-game restart.
        saves->saveWasLost = false;
        co_await ShowNotice(
            "Progresso perdido",
            "Não foi possível ler seu progresso salvo.\nUm novo jogo foi iniciado; os arquivos "
            "danificados foram guardados à parte.");
    } else if (saves->lastLoad.state == SaveFileState::RestoredFromBackup) {
        co_await ShowNotice("Progresso recuperado",
                            "Seu progresso salvo estava danificado\ne foi recuperado da cópia de segurança.");
    }
    // Reset only after the notice has closed, and for every state, so the same load result is not
    // told twice.
    saves->lastLoad = {};
}

// The texts are taken by value because the routine outlives the call expression: it still needs
// them after the popup has opened.
engine::Routine InitialLoader::ShowNotice(std::string title, std::string text) {
    VelmorLib::Popup::PopupWindow* window = co_await PopupManager::Get().OpenPopupRoutine(
        "Connection Fail Accept Only", PopupManager::kOrdinaryLayer);
    // Null both when no popup opened and when it is of another type; the notice is then only
    // logged and the start goes on.
    auto* notice = dynamic_cast<YesNoPopup*>(window);
    if (!notice) {
        engine::Log::Error("InitialLoader: no notice popup to say: " + title);
        co_return;
    }
    if (engine::Label* label = notice->titleText.Get()) label->text = title;
    if (engine::Label* label = notice->descText.Get()) label->text = text;
    // Held as a Ref because the popup may be destroyed during the wait; Get() then gives null and
    // the wait ends, just as when it closes.
    engine::Ref<YesNoPopup> open = notice->RefTo<YesNoPopup>();
    // Named: a capturing lambda in the co_await expression itself is destroyed twice by GCC 12.
    auto whileOpen = engine::WaitWhile([open] { return open.Get() && open.Get()->isOpen; });
    co_await whileOpen;
}

std::string InitialLoader::GetTimePlayedString(float t) {
    if (t < 180) return "<3min";
    if (t < 600) return "<10min";
    if (t < 1800) return "<30min";
    if (t > 10800) return ">3hrs";
    return ">1hr";
}

// The counters come from Preferences and the play time from the save, 0 without one. During
// start-up they are first read before SyncLocalData, so a new game chosen there does not show in
// that report.
std::vector<std::pair<std::string, std::string>> InitialLoader::UserProperties() {
    const engine::Preferences& prefs = engine::Preferences::Get();
    auto count = [&prefs](const char* key) { return std::to_string(prefs.GetInt(key, 0)); };
    SaveGameManager* saves = SaveGameManager::Instance();
    const float timePlayed = saves && saves->saveGame ? saves->saveGame->timePlayed : 0;
    return {{"time_played", GetTimePlayedString(timePlayed)},
            {"levels_played", count("StartedLevels")},
            {"levels_completed", count("LevelsFinished")},
            {"sessions", count("Sessions")},
            {"ads_watched", count("AdsPlayed")},
            {"leaderboard_played", count("ChallengesPlayed")}};
}

// A session count of 3 gives the line "sessions = 3" after a tab; the last line ends in a line
// break too.
std::string InitialLoader::UserPropertiesText(
    const std::vector<std::pair<std::string, std::string>>& properties) {
    std::string text = "== User Properties ==\n";
    for (const auto& [name, value] : properties) text += "\t" + name + " = " + value + "\n";
    return text;
}

engine::Routine InitialLoader::AnalyticsSetup() {
    // Subscribed for the analytics manager's lifetime, which outlasts this scene; a start after an
    // in-game restart finds it subscribed already.
    using VelmorLib::Analytics::AnalyticsManager;
    if (AnalyticsManager* analytics = AnalyticsManager::Instance().Get();
        analytics && !analytics->OnUpdateUserProperties) {
        // The handler captures nothing and uses only static functions and the manager passed to
        // it, so it does not depend on this loader still existing.
        analytics->OnUpdateUserProperties.Subscribe(*analytics, [](AnalyticsManager& manager) {
            const auto properties = UserProperties();
            for (const auto& [name, value] : properties) manager.SetUserProperty(name, value);
            engine::Log::Info(UserPropertiesText(properties));
        });
        analytics->UpdateUserProperties();
    }
    const KorvexSettings* settings = KorvexSettings::GetDefaultSettings();
    // Without settings there are no defaults to offer, so the remote fetch is skipped as well.
    if (!settings) co_return;
    remoteConfig_ = std::make_unique<RemoteConfig>(remoteConfigUrl);
    // Both keys get a default before the fetch, and the values are read only after Activate; keep
    // that order when adding a key.
    remoteConfig_->SetDefaults({{kIntervalKey, static_cast<double>(settings->secondsBetweenEachInterstitial)},
                                {kResetAfterRewardedKey, false}});
    co_await remoteConfig_->Fetch(0);
    remoteConfig_->Activate();
    KorvexSettings::ApplyRemoteAdvertSettings(static_cast<float>(remoteConfig_->GetDouble(kIntervalKey)),
                                              remoteConfig_->GetBool(kResetAfterRewardedKey));
}

engine::Routine InitialLoader::SyncLocalData() {
    SaveGameManager* saves = SaveGameManager::Instance();
    if (!saves || !save) co_return;
    // In an ordinary start only a save that LoadGame replaced gets past this line.
    if (save->fetchedFromCloud && !forceDownloadSave) co_return;
    engine::Log::Info("O save não veio da nuvem; abrindo a confirmação de download");
    // The fresh record stays in memory until the answer is in: a start cut short here leaves the
    // file as it was. The play time is the player's, whatever the answer.
    auto fresh = std::make_unique<KorvexSave>();
    fresh->Initialize();
    fresh->timePlayed = save->timePlayed;

    // Cancel stands if the popup cannot be opened or is destroyed before it can be read, and leads
    // to a new game like every answer but Yes.
    YesNoPopupResponse answer = YesNoPopupResponse::Cancel;
    VelmorLib::Popup::PopupWindow* window =
        co_await PopupManager::Get().OpenPopupRoutine("MessageYesNo", PopupManager::kOrdinaryLayer);
    if (auto* question = dynamic_cast<YesNoPopup*>(window)) {
        if (engine::Label* label = question->titleText.Get()) label->text = "Baixar progresso da nuvem";
        if (engine::Label* label = question->descText.Get())
            label->text = "Gostaria de baixar seu progresso\n ou começar um novo jogo?";
        engine::Ref<YesNoPopup> open = question->RefTo<YesNoPopup>();
        // Named: a capturing lambda in the co_await expression itself is destroyed twice by GCC 12.
        auto whileOpen = engine::WaitWhile([open] { return open.Get() && open.Get()->isOpen; });
        co_await whileOpen;
        // Read through the Ref again, since the wait also ends when the popup is gone.
        if (YesNoPopup* closed = open.Get()) answer = closed->popupResponse;
    } else {
        engine::Log::Error("InitialLoader: no \"MessageYesNo\" popup; starting a new game");
    }

    bool downloaded = false;
    PlayfabManager* facade = PlayfabManager::Instance().Get();
    if (answer == YesNoPopupResponse::Yes && facade) {
        // A failed login is not reported here: the reads below fail too, and that is told.
        co_await facade->PlayfabLogin(facade->deviceUniqueIdentifier, [](const auto&) {});
        downloaded =
            co_await VelmorLib::Playfab::RestoreProgress(*facade, *fresh, engine::Preferences::Get());
        if (!downloaded) {
            // The restore was handed this object to fill, so a failed attempt may have left part
            // of a download in it. Starting over keeps such remains out of the new game.
            fresh = std::make_unique<KorvexSave>();
            fresh->Initialize();
            fresh->timePlayed = save->timePlayed;
            co_await ShowNotice(
                "Falha ao baixar",
                "Não foi possível baixar seu progresso da nuvem.\nUm novo jogo será iniciado.");
        }
    }
    // Reached after a refusal, a missing PlayfabManager or a failed download.
    if (!downloaded) {
        GiveNewGameSetup(*fresh);
        // Clears the tutorial flags too, so LoadScene finds them at 0 and starts from the first
        // tutorial. The session count made in Setup goes with them.
        engine::Preferences::Get().DeleteAll();
    }
    // Needed on both paths: a downloaded save is matched to the current level counts just like a
    // new one.
    fresh->SyncLevelData(LevelCounts());
    engine::Log::Info("Completo, salvando");
    fresh->fetchedFromCloud = true;
    // Destroys the old object that `save` still points to, so nothing may use `save` until the
    // next line has repointed it.
    saves->saveGame = std::move(fresh);
    save = dynamic_cast<KorvexSave*>(saves->saveGame.get());
    (void)saves->SaveGame();
    engine::Log::Info(downloaded ? "Save puxado da nuvem" : "Novo jogo salvo");
}

void InitialLoader::LoadScene() {
    engine::Preferences& prefs = engine::Preferences::Get();
    const KorvexSettings* settings = KorvexSettings::GetDefaultSettings();
    const WorldSO* first = settings ? settings->GetWorld(0) : nullptr;
    // Takes the first tutorial not yet done. With PlayedTutorial at 1, PlayedTutorial2 at 0 and
    // level 1 unfinished, the first pass is skipped and the second leaves for levels[1] of world
    // 0.
    for (int tutorial = 0; tutorial < 2; ++tutorial) {
        const char* done = tutorial == 0 ? "PlayedTutorial" : "PlayedTutorial2";
        if (prefs.GetInt(done, 0) != 0) continue;
        // A tutorial course the save shows finished is played, whoever forgot to say so: the
        // player is never sent back to a course already won at every start.
        if (save && save->GetLevelData(0, tutorial).finished) {
            prefs.SetInt(done, 1);
            continue;
        }
        // Also guards the index below: a world with one level has no levels[1], so the second pass
        // ends the loop and the main menu opens.
        if (!first || first->LevelCount() <= tutorial) break;
        // The hand-over is filled in before leaving, so it already describes world 0 and this
        // level when the transition begins.
        LevelHandOver::Challenge() = false;
        LevelHandOver::WorldIndex() = 0;
        LevelHandOver::LevelIndex() = tutorial;
        LoadInitialScene(first->levels[static_cast<size_t>(tutorial)]);
        return;
    }
    LoadInitialScene(kMainMenuScene);
}

void InitialLoader::LoadInitialScene(std::string_view scene) {
    // Recorded before the transition begins, so IsDone() tells that the start-up has chosen its
    // scene, not that the scene is showing. An empty name would leave IsDone() false.
    sceneLeftFor_ = std::string(scene);
    VelmorLib::Transitions::Transition::Goto(scene);
}

}  // namespace korvex
