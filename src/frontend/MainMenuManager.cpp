/*
 * Runs the main menu's per-frame display and its button actions. OnStart captures the balance
 * pattern, may open the nickname popup and starts the enjoyment question; from then on OnFrame
 * refreshes labels and buttons from the save and the online facade. Presses lead to a scene
 * through Goto, to a popup, or to one of two routines that run across frames: the leaderboard
 * login and the free trophy prize. Both are kept in handles, so a second run is refused. While the
 * prize counts up, countingUp_ keeps OnFrame from overwriting shownCoins_.
 */
#include "frontend/MainMenuManager.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "backend/core/Text.h"
#include "engine/content/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/platform/Log.h"
#include "engine/platform/Preferences.h"
#include "engine/ui/FormatPattern.h"
#include "online/AnalyticsManager.h"
#include "online/MobileAdManager.h"
#include "online/MultiplyPrizePopup.h"
#include "online/PlayfabManager.h"
#include "persistence/save/KorvexSave.h"
#include "persistence/save/SaveGameManager.h"
#include "ui/audio/SoundManager.h"
#include "ui/popup/PopupManager.h"
#include "ui/transition/Transition.h"
#include "ui/widgets/PopLog.h"

namespace korvex {

using VelmorLib::Audio::SoundManager;
using VelmorLib::Playfab::PlayfabManager;
using VelmorLib::Playfab::UserDataPermission;
using VelmorLib::Popup::PopupManager;
using VelmorLib::Popup::PopupWindow;
using VelmorLib::Saving::SaveGameManager;

namespace {

constexpr const char* kTimestampKey = "free_trophy_timestamp";
constexpr const char* kOfflineTooltip = "O desafio diário precisa de conexão com a internet";
constexpr const char* kServiceDownTooltip = "Desafio diário indisponível: sem conexão com o servidor";

PlayfabManager* Facade() {
    return PlayfabManager::Instance().Get();
}

void SendEvent(const std::string& name,
               std::vector<VelmorLib::Analytics::AnalyticsManager::EventParameters> parameters = {}) {
    if (auto* analytics = VelmorLib::Analytics::AnalyticsManager::Instance().Get())
        analytics->SendEvent(name, parameters);
}

int64_t StoredTicks(KorvexSave& save) {
    const std::string text = save.GetData(kTimestampKey, "0");
    int64_t ticks = 0;
    // The whole text must be a number in range: "12x" stops at the x and gives 0, as do an empty
    // string and a value too big for int64_t.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), ticks);
    // A garbled stamp must not lock the prize away for ever.
    return error == std::errc() && end == text.data() + text.size() ? ticks : 0;
}

}  // namespace

bool& MainMenuManager::ShowSkinTutorial() {
    static bool show = false;
    return show;
}

KorvexSave* MainMenuManager::saveGame() const {
    // Looked up each time: a restart or a cloud restore replaces the record under the menu.
    SaveGameManager* saves = SaveGameManager::Instance();
    return saves ? dynamic_cast<KorvexSave*>(saves->saveGame.get()) : nullptr;
}

void MainMenuManager::OnStart() {
    if (!saveGame())
        engine::Log::Error("MainMenuManager: no save is loaded; the menu shows an empty balance");
    // The label's authored text has to be taken here, before the first OnFrame overwrites it with
    // a formatted balance; read later, the pattern would have lost its {0}.
    if (engine::Label* label = coinText.Get()) coinTextPattern = label->text;
    shownCoins_ = saveGame() ? saveGame()->currency : 0;
#ifdef NDEBUG
    if (engine::GameObject* debug = debugButtons.Get()) debug->SetActive(false);
#endif
    SetupChallenge();
    if (saveGame() && saveGame()->GetData("DisplayName", "").empty() && !nicknamePopup.empty())
        PopupManager::Get().OpenPopup(nicknamePopup, PopupManager::kOrdinaryLayer);
    StartRoutine(EnjoymentQuestion());
}

// Passes three gates (play time, stored rating, this session's flag), then waits on the yes/no
// popup. Play time must exceed the limit: exactly 600 seconds is not enough, 601 is.
engine::Routine MainMenuManager::EnjoymentQuestion() {
    PlayfabManager* facade = Facade();
    const KorvexSave* save = saveGame();
    if (!facade || !save || save->timePlayed <= kRatingAfterSeconds) co_return;
    if (engine::Preferences::Get().GetInt(kRatingOpenedKey, 0) != 0 || facade->ratingOpenedInSession)
        co_return;
    // Set before the first wait, so that re-entering the menu while the popup is still loading
    // cannot ask twice. It stays set even if the popup fails to open, and nothing here clears it.
    facade->ratingOpenedInSession = true;
    PopupWindow* window =
        co_await PopupManager::Get().OpenPopupRoutine("MessageYesNo", PopupManager::kOrdinaryLayer);
    auto* question = dynamic_cast<VelmorLib::Popup::YesNoPopup*>(window);
    if (!question) co_return;
    if (engine::Label* label = question->titleText.Get()) label->text = "Está gostando do jogo?";
    if (engine::Label* label = question->descText.Get()) label->text = "Conte pra gente o que está achando!";
    engine::Ref<VelmorLib::Popup::YesNoPopup> open = question->RefTo<VelmorLib::Popup::YesNoPopup>();
    // Named: a capturing lambda in the co_await expression itself is destroyed twice by GCC 12.
    auto whileOpen = engine::WaitWhile([open] { return open.Get() && open.Get()->isOpen; });
    co_await whileOpen;
    // The popup may be gone by the time the wait ends; that counts as Cancel, which sends no event
    // and stores nothing.
    const auto answer = open.Get() ? open.Get()->popupResponse : VelmorLib::Popup::YesNoPopupResponse::Cancel;
    if (answer == VelmorLib::Popup::YesNoPopupResponse::Yes) {
        SendEvent("enjoying_popup", {{"enjoying", "S"}});
        co_await RatingRoutine();
    } else if (answer == VelmorLib::Popup::YesNoPopupResponse::No) {
        SendEvent("enjoying_popup", {{"enjoying", "N"}});
        PopupWindow* feedback =
            co_await PopupManager::Get().OpenPopupRoutine("FastFeedbackPopup", PopupManager::kOrdinaryLayer);
        if (!feedback) co_return;
        engine::Ref<PopupWindow> form = feedback->RefTo<PopupWindow>();
        auto whileForm = engine::WaitWhile([form] { return form.Get() && form.Get()->isOpen; });
        co_await whileForm;
    }
}

engine::Routine MainMenuManager::RatingRoutine() {
    // No in-app review service here: the store's page is where a review is left.
    PlayfabManager* facade = Facade();
    if (facade && facade->OpenStorePage()) {
        // Stored only once the store page has opened. A No, a Cancel or a failed opening leaves
        // the key unset, so the question can return.
        engine::Preferences::Get().SetInt(kRatingOpenedKey, 1);
    } else {
        // Asked again in a later process.
        VelmorLib::Logs::PopLog::Log("ReviewUnavailable", VelmorLib::Logs::Colors::Red);
    }
    co_return;
}

// When the advertising manager exists its answer is final and the facade is not asked; with
// neither present the menu counts as offline.
bool MainMenuManager::IsOnline() const {
    // The advertising facade's check folds in its offline switch over the facade's reachability.
    if (const auto* ads = VelmorLib::Ads::MobileAdManager::Instance().Get())
        return ads->GetInternetConnection();
    PlayfabManager* facade = Facade();
    return facade && facade->NetworkUsable();
}

// OnStart calls this before the first frame and OnFrame repeats it, so a connection lost or
// regained in the menu switches the button, overlay and countdown together.
void MainMenuManager::SetupChallenge() {
    const bool online = IsOnline();
    if (engine::Button* button = challengeButton.Get()) button->interactable = online;
    if (engine::GameObject* overlay = challengeOverlay.Get()) overlay->SetActive(!online);
    if (engine::GameObject* holder = timeHolder.Get()) holder->SetActive(online);
}

// A prize stamped at 10:00 is refused at 10:29 and available from 10:30 on. A stamp later than
// Now() gives a negative difference and is refused too.
bool MainMenuManager::IsFreeTrophyAvailable() const {
    if (!saveGame()) return false;
    const auto last = VelmorLib::Playfab::FromTicks(StoredTicks(*saveGame()));
    return PlayfabManager::Now() - last >= kFreeTrophyInterval;
}

void MainMenuManager::OnFrame() {
    SetupChallenge();
    tooltipTimer -= engine::Time::Delta();
    if (engine::GameObject* tip = tooltip.Get()) tip->SetActive(tooltipTimer > 0);
    // Outside a count-up the label follows the save, so currency changed elsewhere shows at once.
    // During one, FreeTrophyPrizeRoutine owns shownCoins_.
    if (const KorvexSave* save = saveGame(); save && !countingUp_) shownCoins_ = save->currency;
    if (engine::Label* label = coinText.Get())
        label->text = engine::FormatPattern(coinTextPattern, {std::to_string(shownCoins_)});
    // The stamp is written only after the prize popup closes, so until then the running routine is
    // what keeps the button hidden.
    if (engine::GameObject* button = freeTrophyButton.Get())
        button->SetActive(IsFreeTrophyAvailable() && !freeTrophy_.IsRunning());
    if (engine::Label* label = timeText.Get()) {
        PlayfabManager* facade = Facade();
        if (facade && facade->dailyChallengeVersionKnown) {
            // The facade's value is negated, so a time still to run has to arrive negative; one
            // past the reset is cut to 0. With 3725 seconds left the text is 01:02:05: 3725 / 3600
            // = 1, 3725 / 60 % 60 = 2, 3725 % 60 = 5.
            const auto left =
                std::chrono::duration_cast<std::chrono::seconds>(-facade->GetLeaderboardTimeRemaining());
            const long long s = std::max<long long>(0, left.count());
            char text[32];
            std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
            label->text = text;
        } else {
            label->text = "--:--:--";
        }
    }
}

void MainMenuManager::ShowTooltip(std::string_view text) {
    if (engine::Label* label = tooltipText.Get()) label->text = std::string(text);
    tooltipTimer = 1;
}

// The scene is resolved first, so an unknown one leaves sceneLeftFor_ as it was and starts no
// transition.
bool MainMenuManager::Goto(std::string_view scene) {
    if (auto known = engine::SceneManager::ResolveScene(scene); !known) {
        engine::Log::Error("Main menu: the scene \"" + std::string(scene) + "\" is not in this build (" +
                           known.error() + "); staying in the menu");
        return false;
    }
    sceneLeftFor_ = std::string(scene);
    VelmorLib::Transitions::Transition::Goto(scene);
    return true;
}

void MainMenuManager::NormalModePressed() {
    SoundManager::PlaySFX("button_press");
    Goto(kLevelSelectScene);
}

void MainMenuManager::PlayLeaderboardPressed() {
    // A second press while logging in would run a second login beside the first.
    if (leaderboardLogin_.IsRunning()) return;
    leaderboardLogin_ = StartRoutine(LoginToLeaderboardRoutine());
}

void MainMenuManager::DailyChallengeEventClick() {
    engine::Button* button = challengeButton.Get();
    if (!button || !button->interactable) ShowTooltip(kOfflineTooltip);
}

void MainMenuManager::OpenSkinSelect() {
    SoundManager::PlaySFX("button_press");
    Goto(kSkinSelectionScene);
    SendEvent("skin_inv_open");
}

void MainMenuManager::OpenPowerupShop() {
    SoundManager::PlaySFX("button_press");
    Goto(kPowerupShopScene);
    SendEvent("booster_shop_open");
}

void MainMenuManager::ClickOnTrail() {
    SoundManager::PlaySFX("button_press");
    Goto(kProgressTrailScene);
}

void MainMenuManager::OpenSettings() {
    SoundManager::PlaySFX("button_press");
    if (settingsPopup.empty()) {
        engine::Log::Warning("Main menu: no settings popup in this build");
        return;
    }
    PopupManager::Get().OpenPopup(settingsPopup, PopupManager::kOrdinaryLayer);
}

void MainMenuManager::OpenFreeTrophyPopup() {
    if (freeTrophy_.IsRunning() || !IsFreeTrophyAvailable()) return;
    freeTrophy_ = StartRoutine(FreeTrophyPrizeRoutine());
}

void MainMenuManager::OpenFeedbackPopup() {
    PopupManager::Get().OpenPopup("FastFeedbackPopup", PopupManager::kOrdinaryLayer);
}

void MainMenuManager::OpenDebugSettongs() {
#ifndef NDEBUG
    SoundManager::PlaySFX("button_press");
    if (!debugSettingsPopup.empty())
        PopupManager::Get().OpenPopup(debugSettingsPopup, PopupManager::kOrdinaryLayer);
#endif
}

void MainMenuManager::ToggleSimulatedOffline() {
#ifndef NDEBUG
    // Both switches: the menu reads the advertising one, the requests the facade's.
    if (auto* ads = VelmorLib::Ads::MobileAdManager::Instance().Get())
        ads->simulateInternetLoss = !ads->simulateInternetLoss;
    if (PlayfabManager* facade = Facade()) facade->simulateInternetLoss = !facade->simulateInternetLoss;
#endif
}

// Signs in if no player id is held, then opens the leaderboard scene. Each batch is awaited before
// the next one starts: login, then account, version, challenge, name and appearance, then the two
// leaderboards. A player already signed in skips all three, so nickname and appearance are not
// sent again from here.
engine::Routine MainMenuManager::LoginToLeaderboardRoutine() {
    PlayfabManager* facade = Facade();
    KorvexSave* save = saveGame();
    if (!facade || !save) co_return;
    // Copied out of the save before the first wait, because the record may be replaced while the
    // requests run.
    std::map<std::string, std::string> appearance = {
        {"head_skin_equipped", save->GetData("head_skin_equipped", "stickman_head")},
        {"body_skin_equipped", save->GetData("body_skin_equipped", "stickman_body")},
        {"trail_equipped", save->GetData("trail_equipped", "default_trail")}};
    const std::string nicknameText = save->GetData("DisplayName", "");
    if (facade->loggedPlayerId.empty()) {
        std::vector<engine::Routine> login;
        login.push_back(facade->PlayfabLogin(facade->deviceUniqueIdentifier, [](const auto&) {}));
        co_await facade->RequestConcurrently([] {}, std::move(login));
        if (!facade->loggedPlayerId.empty()) {
            std::vector<engine::Routine> setup;
            setup.push_back(facade->GetAccountInfo(facade->loggedPlayerId));
            setup.push_back(facade->GetGameMinVersion([](const auto&) {}));
            setup.push_back(facade->GetDailyChallengeData());
            setup.push_back(facade->RetrieveLeaderboardChallenge());
            // The service refuses what it cannot show; a name it would refuse is not sent at all.
            const auto nickname = korvex::backend::CheckDisplayName(nicknameText);
            if (nickname.error.empty())
                setup.push_back(facade->ChangeDisplayName(nickname.name));
            else
                engine::Log::Warning("Main menu: nickname not sent: " + nickname.error);
            setup.push_back(facade->UpdateUserData(appearance, UserDataPermission::Public));
            co_await facade->RequestConcurrently([] {}, std::move(setup));
            std::vector<engine::Routine> boards;
            boards.push_back(facade->CacheTodayLeaderboard());
            boards.push_back(facade->CacheYesterdayLeaderboard());
            co_await facade->RequestConcurrently([] {}, std::move(boards));
        }
    }
    // The id is still empty here only after a failed login. A failed setup or leaderboard request
    // does not block the way in, as only the id is tested.
    if (facade->loggedPlayerId.empty()) {
        ShowTooltip(kServiceDownTooltip);
        co_return;
    }
    SendEvent("leaderboard_menu");
    SoundManager::PlaySFX("button_press");
    Goto(kLeaderboardScene);
}

// Opens the video offer, waits for it to close, pays, then animates the balance. If the popup
// cannot be opened, or is of another class, there is no wait and the base prize of 50 is paid.
engine::Routine MainMenuManager::FreeTrophyPrizeRoutine() {
    // Shared with the popup's accept action, which may run after this frame is gone.
    auto prize = std::make_shared<int>(kFreeTrophyPrize);
    SendEvent("free_coins_open");
    PopupWindow* window = co_await PopupManager::Get().OpenPopupRoutine(
        std::string(MultiplyPrizePopup::kAddress), PopupManager::kOrdinaryLayer);
    if (auto* popup = dynamic_cast<MultiplyPrizePopup*>(window)) {
        popup->SetAmounts("+" + std::to_string(kFreeTrophyVideoPrize - kFreeTrophyPrize), kFreeTrophyPrize,
                          kFreeTrophyVideoPrize);
        popup->OnAccept = [prize] {
            SendEvent("free_trophy_rv");
            *prize = kFreeTrophyVideoPrize;
        };
        engine::Ref<PopupWindow> open = window->RefTo<PopupWindow>();
        // Named: a capturing lambda in the co_await expression itself is destroyed twice by GCC 12.
        auto whileOpen = engine::WaitWhile([open] { return open.Get() && open.Get()->isOpen; });
        co_await whileOpen;
    }
    // Looked up after the wait, since the save may have been replaced meanwhile. Without one
    // nothing is paid and no stamp is written, so the prize is not used up.
    KorvexSave* save = saveGame();
    if (!save) co_return;
    save->SetData(kTimestampKey, std::to_string(VelmorLib::Playfab::ToTicks(PlayfabManager::Now())));
    const int before = save->currency;
    save->AddToDefaultCurrency(*prize);
    // Paid and stamped on disk at once: quitting during the count-up must neither lose the prize
    // nor give it again.
    if (SaveGameManager* saves = SaveGameManager::Instance()) (void)saves->SaveGame();

    countingUp_ = true;
    // Both ends of the count are copied as plain numbers, so the loop does not touch the save
    // after its waits.
    const int after = save->currency;
    // Lasts prize / 60 seconds up to the maximum: 50 takes about 0.83 s, while 200 would take 3.33
    // s and is cut to the default 2.
    const float duration = std::min(maxCoinAnimationTime, static_cast<float>(*prize) / 60);
    for (float elapsed = 0; elapsed < duration; elapsed += engine::Time::Delta()) {
        // Linear between the two ends: going from 120 to 170, halfway through it gives 120 + 50 *
        // 0.5 = 145. A duration of 0 skips the loop, so there is no division by zero.
        shownCoins_ = before + static_cast<int>(static_cast<float>(after - before) * (elapsed / duration));
        if (engine::ParticleSystem* particles = trophyParticles.Get())
            particles->Emit(std::min(shownCoins_, 10));
        SoundManager::PlaySFX("trophy_increment_bar");
        co_await engine::EndOfFrame();
    }
    countingUp_ = false;
    // The loop ends before the ratio reaches 1, so the exact balance is set here.
    shownCoins_ = after;
}

}  // namespace korvex
