/*
 * Runs the daily board screen, from login to the start of the race. StartUp waits in turn for the
 * tutorial, the challenge data, the version check, the first refresh and yesterday's prize. A
 * refresh has the backend facade cache both days' boards, and the views only read slices from it.
 * showingYesterday and showingAroundMe decide which slice is listed: ShowTab sets the first,
 * SnapToTop and SnapToMe the second, and both of those rebuild the rows through Fill. OnFrame
 * keeps the countdown, the find-me button and the player's name current and handles the back key.
 */
#include "levelplay/LeaderboardManager.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>

#include "engine/content/ObjectTemplate.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/platform/Log.h"
#include "engine/platform/Preferences.h"
#include "engine/ui/FormatPattern.h"
#include "engine/ui/RectNode.h"
#include "levelplay/LeaderboardEntryUI.h"
#include "levelplay/LevelPlayScenes.h"
#include "levelplay/ScreenEvents.h"
#include "online/DeviceIdentifier.h"
#include "online/PlayfabManager.h"
#include "persistence/save/KorvexSave.h"
#include "persistence/save/SaveGameManager.h"
#include "persistence/settings/KorvexSettings.h"
#include "persistence/settings/NormalLevelSO.h"
#include "race/LevelHandOver.h"
#include "ui/audio/SoundManager.h"
#include "ui/popup/PopupManager.h"
#include "ui/transition/Transition.h"
#include "ui/widgets/WidgetUtils.h"

namespace korvex {

using VelmorLib::Audio::SoundManager;
using VelmorLib::Playfab::DateTime;
using VelmorLib::Playfab::LeaderboardEntry;
using VelmorLib::Playfab::PlayfabManager;
using VelmorLib::Popup::PopupManager;
using VelmorLib::Popup::PopupWindow;
using VelmorLib::Popup::YesNoPopup;
using VelmorLib::Popup::YesNoPopupResponse;
using VelmorLib::Transitions::Transition;

namespace {

PlayfabManager* Facade() {
    return PlayfabManager::Instance().Get();
}

using VelmorLib::UI::Show;

// Overload for component references: it switches the game object that owns the component, and an
// empty reference is skipped.
template <typename T>
void Show(const engine::Ref<T>& component, bool shown) {
    if (T* c = component.Get()) c->gameObject().SetActive(shown);
}

void Interactable(const engine::Ref<engine::Button>& button, bool on) {
    if (engine::Button* b = button.Get()) b->interactable = on;
}

// Null when the facade has no such slice to give, so callers test the pointer before reading
// entries.
const std::vector<LeaderboardEntry>* TopSlice(const PlayfabManager& facade, bool yesterday) {
    return yesterday ? facade.GetYesterdayLeaderboardEntriesFirst()
                     : facade.GetTodayLeaderboardEntriesFirst();
}

const std::vector<LeaderboardEntry>* AroundSlice(const PlayfabManager& facade, bool yesterday) {
    return yesterday ? facade.GetYesterdayLeaderboardEntriesAround()
                     : facade.GetTodayLeaderboardEntriesAround();
}

// A popup that is loaded but not open does not count, and without a popup manager the answer is
// false.
bool AnyPopupOpen() {
    const PopupManager* popups = PopupManager::Instance().Get();
    if (!popups) return false;
    return std::any_of(
        popups->loadedPopups().begin(), popups->loadedPopups().end(),
        [](const engine::Ref<PopupWindow>& popup) { return popup.Get() && popup.Get()->isOpen; });
}

// The calendar date in the device's time zone. Fractions of a second are dropped, because time_t
// conversion is done on whole seconds.
std::tm LocalDate(DateTime moment) {
    const std::time_t seconds =
        std::chrono::system_clock::to_time_t(std::chrono::time_point_cast<std::chrono::seconds>(moment));
    std::tm local{};
    localtime_r(&seconds, &local);
    return local;
}

engine::Routine LoginOrRegister(PlayfabManager* facade, std::string loginId) {
    // Arguments of a co_await are kept in locals: GCC 12 frees temporaries with captures twice.
    std::function<void(const VelmorLib::Playfab::RequestError&)> failed =
        [facade, loginId](const VelmorLib::Playfab::RequestError& error) {
            // The error handler receives a factory instead of a finished routine, because a
            // coroutine that has run cannot be run again. Each call of the factory builds a new
            // login with the same loginId, which is captured by value to outlive this frame.
            facade->ThrowRequestError(error, [facade, loginId] { return LoginOrRegister(facade, loginId); });
        };
    engine::Routine login = facade->PlayfabLogin(loginId, std::move(failed));
    co_await login;
}

// Leaving for the menu is what cancelling a request of this screen means.
void ToMainMenu() {
    Transition::Goto(kMainMenuScene);
}

}  // namespace

// Compares calendar dates, not elapsed time: 23:59 and 00:01 are different days two minutes apart,
// while 00:01 and 23:59 of one date are the same day. The year is compared too, as the day number
// alone repeats every year.
bool DifferentLocalDays(DateTime a, DateTime b) {
    const std::tm x = LocalDate(a);
    const std::tm y = LocalDate(b);
    return x.tm_year != y.tm_year || x.tm_yday != y.tm_yday;
}

// Whole hours and minutes, with the seconds cut off: 3 h 7 min 50 s gives "03h 07m". Hours are not
// folded into days, so 26 hours read "26h 00m". A negative time is raised to zero and gives "00h
// 00m".
std::string ResetTimeText(std::chrono::microseconds timeRemaining) {
    const auto left = std::max(timeRemaining, std::chrono::microseconds(0));
    const auto hours = std::chrono::duration_cast<std::chrono::hours>(left).count();
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(left).count() % 60;
    char text[32];
    std::snprintf(text, sizeof text, "%02lldh %02lldm", static_cast<long long>(hours),
                  static_cast<long long>(minutes));
    return text;
}

void LeaderboardManager::OnStart() {
    StartRoutine(StartUp());
}

// Fetches only what is still unknown, in up to two stages: the login first, then everything that
// depends on it. After the menu's login with the version and level already known, nothing is
// requested. The facade is used without a null test, so the caller must have checked it, as
// StartUp does.
engine::Routine LeaderboardManager::EnsureChallengeData() {
    PlayfabManager* facade = Facade();
    std::vector<engine::Routine> needed;
    // Entered without the menu's login (a direct start): the screen logs in the same way.
    if (facade->loggedPlayerId.empty()) {
        if (facade->deviceUniqueIdentifier.empty())
            facade->deviceUniqueIdentifier = VelmorLib::Playfab::DeviceUniqueIdentifier();
        std::vector<engine::Routine> login;
        login.push_back(LoginOrRegister(facade, facade->deviceUniqueIdentifier));
        // The login is awaited alone because GetAccountInfo below takes loggedPlayerId as an
        // argument, which is still empty until the login has finished.
        engine::Routine loggingIn = facade->RequestConcurrently(ToMainMenu, std::move(login));
        co_await loggingIn;
        // Still empty means that no login came about. StartUp tests the same field after this
        // routine and stops there as well.
        if (facade->loggedPlayerId.empty()) co_return;
        needed.push_back(facade->CacheUserData());
        needed.push_back(facade->GetAccountInfo(facade->loggedPlayerId));
        // Without the limits read there is no gate, which is what a missing limit means too.
        std::vector<engine::Routine> limits;
        limits.push_back(facade->GetGameMinVersion({}));
        auto reading = facade->RequestConcurrentlySilent(std::move(limits));
        (void)co_await reading;
    }
    // These join the account requests queued above, so one concurrent batch covers all of them.
    if (!facade->dailyChallengeVersionKnown) needed.push_back(facade->RetrieveLeaderboardChallenge());
    if (!facade->dailyChallenge) needed.push_back(facade->GetDailyChallengeData());
    if (needed.empty()) co_return;
    engine::Routine reading = facade->RequestConcurrently(ToMainMenu, std::move(needed));
    co_await reading;
}

// The order matters: the save game is fetched before DisplayName and the prize use it, the
// challenge data before the version check and dailyLevel read it, and the board is drawn before
// the race can be started.
engine::Routine LeaderboardManager::StartUp() {
    PlayfabManager* facade = Facade();
    if (!facade) {
        engine::Log::Error("Leaderboard: no backend facade in the scene");
        co_return;
    }
    if (auto* manager = VelmorLib::Saving::SaveGameManager::Instance())
        saveGame = manager->GetSaveGame<KorvexSave>();
    // Stays off until the board has been refreshed and the level's scene has been checked further
    // down.
    Interactable(playButton, false);

    engine::Preferences& prefs = engine::Preferences::Get();
    if (!tutorialPopup.empty() && prefs.GetInt("LeaderboardTutorial2", 0) == 0) {
        // Marked as seen before the popup opens, so the tutorial is not offered again even if the
        // screen is left while it shows.
        prefs.SetInt("LeaderboardTutorial2", 1);
        // Held as a Ref, not a raw pointer, because the popup may be destroyed during the wait.
        // The wait ends when it closes or is gone, and at once when it never opened.
        engine::Ref<PopupWindow> tutorial;
        auto opening = PopupManager::Get().OpenPopupRoutine(tutorialPopup, PopupManager::kOrdinaryLayer);
        if (PopupWindow* opened = co_await opening) tutorial = opened->RefTo<PopupWindow>();
        auto open = engine::WaitWhile([tutorial] { return tutorial.Get() && tutorial.Get()->isOpen; });
        co_await open;
    }

    co_await EnsureChallengeData();
    if (facade->loggedPlayerId.empty()) co_return;

    const std::string& minimum = facade->minLeaderboardVersion;
    const std::string& version = facade->applicationVersion;
    // The notice appears only for a version below the minimum. An empty minimum means no limit,
    // and an equal version is let through by the inequality test, since IsVersionGreaterThan is
    // asked only about versions that differ.
    if (!minimum.empty() && version != minimum && !PlayfabManager::IsVersionGreaterThan(version, minimum)) {
        engine::Ref<YesNoPopup> notice;
        auto opening =
            PopupManager::Get().OpenPopupRoutine(minVersionPopupDenied, PopupManager::kOrdinaryLayer);
        if (auto* opened = dynamic_cast<YesNoPopup*>(co_await opening)) notice = opened->RefTo<YesNoPopup>();
        // The label's own text is the pattern and is overwritten by the result, so it can be
        // filled in only once per opened popup.
        if (YesNoPopup* shown = notice.Get(); shown && shown->descText)
            shown->descText->text = engine::FormatPattern(shown->descText->text, {minimum, version});
        auto open = engine::WaitWhile([notice] { return notice.Get() && notice.Get()->isOpen; });
        co_await open;
        // A notice that could not be opened counts as No, which leads back to the menu instead of
        // on to the board.
        const YesNoPopupResponse answer = notice.Get() ? notice->popupResponse : YesNoPopupResponse::No;
        if (answer == YesNoPopupResponse::Yes && facade->openUrl)
            facade->openUrl("market://details?id=" + facade->packageIdentifier);
        else
            Transition::Goto(kMainMenuScene);
        co_return;
    }

    // Read only now, because EnsureChallengeData may just have fetched it. It can still be null
    // when the settings lack the level; the board is then shown without icon and name.
    dailyLevel = facade->dailyChallenge;
    if (dailyLevel) {
        if (engine::UiImage* image = levelImage.Get()) image->sprite = dailyLevel->icon;
        if (engine::Label* label = levelDisplayName.Get()) label->text = dailyLevel->levelName;
    } else {
        engine::Log::Warning("Leaderboard: today's level \"" + facade->dailyChallengeId +
                             "\" is not in the settings");
    }
    if (engine::Label* label = prizeLabel.Get())
        if (const KorvexSettings* settings = KorvexSettings::GetDefaultSettings())
            label->text = engine::FormatPattern(label->text, {std::to_string(settings->dailyPrizeChallenge)});

    // Awaited rather than started on the side, so the play button and the back key come alive only
    // after the first refresh has ended.
    co_await ForceLeaderboardRefreshRoutine();
    SnapToTop();
    // A level the settings do not know cannot be loaded: the board stays, the race does not.
    Interactable(playButton, LevelSceneExists(dailyLevel));
    // From here OnFrame accepts the back key. The prize popup may open next, and AnyPopupOpen
    // keeps the key from leaving the screen underneath it.
    ready = true;
    co_await OpenYesterdayPrize();
}

void LeaderboardManager::ForceLeaderboardRefresh() {
    StartRoutine(ForceLeaderboardRefreshRoutine());
}

// Requests both days together, so switching tabs later needs no request and simply reads the other
// slice. It ends on today's tab, whichever tab was shown before.
engine::Routine LeaderboardManager::ForceLeaderboardRefreshRoutine() {
    PlayfabManager* facade = Facade();
    if (!facade) co_return;
    // Off while the requests run, so the button cannot start a second refresh on top of this one.
    Interactable(refreshLeaderboardButton, false);
    // Shared between this routine and the cancel callback. The callback is moved into the request
    // runner, so both need to own the flag for it to be readable after the wait.
    auto cancelled = std::make_shared<bool>(false);
    std::vector<engine::Routine> caching;
    caching.push_back(facade->CacheTodayLeaderboard());
    caching.push_back(facade->CacheYesterdayLeaderboard());
    std::function<void()> cancel = [cancelled] {
        *cancelled = true;
        ToMainMenu();
    };
    engine::Routine refreshing = facade->RequestConcurrently(std::move(cancel), std::move(caching));
    co_await refreshing;
    // The runner retries until every request went through or the player gave up.
    if (!*cancelled)
        todayFirstFetched = todayAroundFetched = yesterdayFirstFetched = yesterdayAroundFetched = true;
    ShowTodayLeaderboard();
    Interactable(refreshLeaderboardButton, true);
}

void LeaderboardManager::ShowTodayLeaderboard() {
    ShowTab(false);
}

void LeaderboardManager::ShowYesterdayLeaderboard() {
    ShowTab(true);
}

// The button of the open tab is disabled, which leaves only the other one to press. The top or
// around-me view is kept across the switch, though SnapToMe falls back to the top when the player
// is not on the newly chosen board.
void LeaderboardManager::ShowTab(bool yesterday) {
    Interactable(todayButton, yesterday);
    Interactable(yesterdayButton, !yesterday);
    Show(todayLeaderboard.Get(), !yesterday);
    Show(yesterdayLeaderboard.Get(), yesterday);
    if (engine::Label* label = leaderboardDateLabel.Get()) label->text = yesterday ? "Ontem" : "Hoje";
    // Set before the snapping below, because SnapToTop and SnapToMe read it to choose the slice,
    // the parent and the scroll list.
    showingYesterday = yesterday;
    SetMyEntryData(yesterday);
    SetFirstEntryData(yesterday);
    SoundManager::PlaySFX("leaderboard_change_tab");
    if (showingAroundMe)
        SnapToMe();
    else
        SnapToTop();
}

// Fills the player's own card. The player is looked up in the around-me slice by id; when absent,
// position stays -1 and the card reads "Unranked" with "-" as its time and no replay button.
void LeaderboardManager::SetMyEntryData(bool yesterday) {
    LeaderboardEntryUI* card = meEntryUI.Get();
    const PlayfabManager* facade = Facade();
    if (!card || !facade) return;
    int32_t position = -1;
    float time = 0;
    if (const auto* around = AroundSlice(*facade, yesterday)) {
        auto mine = std::find_if(around->begin(), around->end(), [&](const LeaderboardEntry& e) {
            return e.playFabId == facade->loggedPlayerId;
        });
        if (mine != around->end()) {
            position = mine->position;
            time = KorvexSettings::StatToSeconds(mine->statValue);
        }
    }
    card->playfabId = facade->loggedPlayerId;
    // Yesterday's board is one version behind today's: with version 12 today, its rows carry 11.
    // StartSpectating relies on the same step to find yesterday's level.
    card->leaderboardVersion = facade->dailyChallengeVersion - (yesterday ? 1 : 0);
    card->SetData(position, DisplayName(), time, true, 0);
}

// Fills the card of the board's leader. With a missing or empty slice it returns early and the
// card keeps what it showed before.
void LeaderboardManager::SetFirstEntryData(bool yesterday) {
    LeaderboardEntryUI* card = firstEntryUI.Get();
    const PlayfabManager* facade = Facade();
    if (!card || !facade) return;
    const auto* top = TopSlice(*facade, yesterday);
    if (!top || top->empty()) return;
    const LeaderboardEntry& first = top->front();
    card->playfabId = first.playFabId;
    card->leaderboardVersion = facade->dailyChallengeVersion - (yesterday ? 1 : 0);
    card->SetData(first.position, first.displayName, KorvexSettings::StatToSeconds(first.statValue), false,
                  0);
}

// Replaces all children of parentTransform by one row per entry, in the order of the entries. The
// pointers returned belong to the scene objects and are good only while those live, which is why
// Fill turns them into Refs at once. Without a parent nothing is touched; without a template the
// old rows are still removed.
std::vector<LeaderboardEntryUI*> LeaderboardManager::PopulateLeaderboardScroll(
    const std::vector<LeaderboardEntry>& entries, engine::GameObject* parentTransform, int32_t version) {
    std::vector<LeaderboardEntryUI*> rows;
    if (!parentTransform) return rows;
    const auto& children = parentTransform->children();
    // Goes from the last child to the first, so the indices still to come stay valid even if a
    // destroyed child leaves the list immediately.
    for (size_t i = children.size(); i-- > 0;) engine::Destroy(children[i].get());
    const PlayfabManager* facade = Facade();
    for (const LeaderboardEntry& entry : entries) {
        if (!lbEntryTemplate) break;
        auto object = engine::Instantiate(lbEntryTemplate, parentTransform);
        // One failure ends the loop, as each further row would use the same template; the rows
        // made so far stay.
        if (!object) {
            engine::Log::Warning("Leaderboard: row: " + object.error());
            break;
        }
        auto* row = object.value()->GetComponent<LeaderboardEntryUI>();
        if (!row) continue;
        row->leaderboardVersion = version;
        row->playfabId = entry.playFabId;
        row->SetData(entry.position, entry.displayName, KorvexSettings::StatToSeconds(entry.statValue),
                     facade && entry.playFabId == facade->loggedPlayerId, 0);
        rows.push_back(row);
    }
    return rows;
}

// Rebuilds the list of the current tab from the top or the around-me slice. A missing slice is
// treated as an empty one, so rows of an earlier fill do not linger.
void LeaderboardManager::Fill(bool aroundMe) {
    const PlayfabManager* facade = Facade();
    if (!facade) return;
    const auto* slice =
        aroundMe ? AroundSlice(*facade, showingYesterday) : TopSlice(*facade, showingYesterday);
    engine::GameObject* parent =
        (showingYesterday ? yesterdayLeaderboardParent : todayLeaderboardParent).Get();
    const int32_t version = facade->dailyChallengeVersion - (showingYesterday ? 1 : 0);
    // A named static object, so that both sides of the conditional below are lvalues and the slice
    // is passed by reference without a copy.
    static const std::vector<LeaderboardEntry> kNone;
    shownRows_.clear();
    for (LeaderboardEntryUI* row : PopulateLeaderboardScroll(slice ? *slice : kNone, parent, version))
        shownRows_.push_back(row->RefTo<LeaderboardEntryUI>());
}

// Shows the list from its first row. The player's own card is visible here because their row may
// lie outside the top slice, while the leader's card is hidden as the list already begins with
// that entry. SnapToMe swaps the two cards.
void LeaderboardManager::SnapToTop() {
    showingAroundMe = false;
    Show(meEntryUI, true);
    Show(firstEntryUI, false);
    Fill(false);
    // Fill has to run first: the row to snap to is taken from the shownRows_ it just rebuilt.
    auto& scroll = showingYesterday ? yesterdayLeaderboardScroll : todayLeaderboardScroll;
    if (VelmorLib::UI::SnappableScroll* list = scroll.Get(); list && !shownRows_.empty())
        if (LeaderboardEntryUI* first = shownRows_.front().Get())
            if (auto* box = first->GetComponent<engine::RectNode>())
                list->SnapTo(*box, VelmorLib::UI::SnapType::Top, {}, VelmorLib::UI::SnapDirection::Vertical,
                             false);
}

// Lists the entries around the player and centres their row. It needs the player's id in the
// around-me slice; otherwise there is no row to centre and the top view is shown instead, which
// also resets showingAroundMe.
void LeaderboardManager::SnapToMe() {
    const PlayfabManager* facade = Facade();
    const auto* around = facade ? AroundSlice(*facade, showingYesterday) : nullptr;
    const bool ranked = around && std::any_of(around->begin(), around->end(), [&](const LeaderboardEntry& e) {
                            return e.playFabId == facade->loggedPlayerId;
                        });
    if (!ranked) {
        SnapToTop();
        return;
    }
    showingAroundMe = true;
    Show(meEntryUI, false);
    Show(firstEntryUI, true);
    Fill(true);
    auto& scroll = showingYesterday ? yesterdayLeaderboardScroll : todayLeaderboardScroll;
    VelmorLib::UI::SnappableScroll* list = scroll.Get();
    if (!list) return;
    // The row is recognised by isPlayer, which PopulateLeaderboardScroll set by comparing the
    // entry's id with the logged-in one.
    for (const auto& ref : shownRows_)
        if (LeaderboardEntryUI* row = ref.Get(); row && row->isPlayer)
            if (auto* box = row->GetComponent<engine::RectNode>())
                list->SnapTo(*box, VelmorLib::UI::SnapType::Center, {},
                             VelmorLib::UI::SnapDirection::Vertical, false);
}

bool LeaderboardManager::AllLeaderboardsFetched() const {
    return todayFirstFetched && todayAroundFetched && yesterdayFirstFetched && yesterdayAroundFetched;
}

void LeaderboardManager::OnFrame() {
    const PlayfabManager* facade = Facade();
    if (!facade) return;
    // The sign is flipped because the facade's value is negative while time is left: minus 90
    // minutes reads "01h 30m". Once it turns positive, ResetTimeText clamps the text to "00h 00m".
    if (engine::Label* label = resetTimeText.Get())
        label->text = "Finaliza em " + ResetTimeText(-facade->GetLeaderboardTimeRemaining());
    // Offered only in the top view, after a refresh that was not cancelled, and when the facade
    // has an around-me slice for this tab.
    Show(findMeButton,
         !showingAroundMe && AllLeaderboardsFetched() && AroundSlice(*facade, showingYesterday));
    // Setting the member is enough, as the card redraws itself each frame; a nickname changed
    // while the screen is open thus appears without a refresh.
    if (LeaderboardEntryUI* card = meEntryUI.Get()) card->playerName = DisplayName();
    // The device's back key (Escape) leaves, unless a popup above the screen takes it.
    if (ready && engine::Input::GetButtonDown("Cancel") && !AnyPopupOpen()) BackButtonPressed();
}

// The first non-empty name wins: the one in the save game, then the backend's, then the fixed
// fallback.
std::string LeaderboardManager::DisplayName() {
    if (saveGame)
        if (auto name = saveGame->GetData("DisplayName"); name && !name->empty()) return *name;
    const PlayfabManager* facade = Facade();
    if (facade && !facade->loggedPlayerDisplayName.empty()) return facade->loggedPlayerDisplayName;
    // A player who never chose a nickname still knows the card is theirs.
    return "Você";
}

// Counts the local dates on which the challenge was started. The first start stores 1. With "3"
// stored, another start on the same date changes no count, and one on a later date stores "4" and
// sends the event.
void LeaderboardManager::CountDistinctDay() {
    if (!saveGame) return;
    const DateTime now = PlayfabManager::Now();
    const std::string last = saveGame->GetData("lastChallengePlayed", "");
    int days = 1;
    bool counted = last.empty();
    if (!counted) {
        int64_t ticks = 0;
        bool readable = std::sscanf(last.c_str(), "%lld", reinterpret_cast<long long*>(&ticks)) == 1;
        days = std::atoi(saveGame->GetData("distinctDaysPlayed", "0").c_str());
        // An unreadable moment counts as another day rather than stopping the count.
        if (!readable || DifferentLocalDays(VelmorLib::Playfab::FromTicks(ticks), now)) {
            ++days;
            counted = true;
        }
    }
    if (counted) {
        saveGame->SetData("distinctDaysPlayed", std::to_string(days));
        SendScreenEvent("distinct_challenge_access", {{"distinct_days", days}});
    }
    // Written on every start, counted or not, so the next comparison is against the latest start.
    saveGame->SetData("lastChallengePlayed", std::to_string(VelmorLib::Playfab::ToTicks(now)));
}

// Starts the race on today's level. The scene is checked before the day is counted, so a level
// that cannot be loaded adds no day.
void LeaderboardManager::Next() {
    if (!LevelSceneExists(dailyLevel)) return;
    CountDistinctDay();
    // A replay watched before must not turn this race into one.
    LevelHandOver::SpectatorMode() = false;
    LevelHandOver::Challenge() = true;
    SoundManager::PlaySFX("leaderboard_button_play");
    Transition::Goto(dailyLevel->scene);
}

void LeaderboardManager::BackButtonPressed() {
    Back();
}

void LeaderboardManager::Back() {
    Transition::Goto(kMainMenuScene);
    SoundManager::PlaySFX("leaderboard_back");
}

// Pays out the prize for yesterday's board, unless the facade has no around-me slice for that day
// or the prize is already marked as acquired. The popup only announces it: its answer is not read,
// and an empty prizePopup skips the announcement but not the payment.
engine::Routine LeaderboardManager::OpenYesterdayPrize() {
    PlayfabManager* facade = Facade();
    if (!facade || !facade->GetYesterdayLeaderboardEntriesAround() || facade->IsYesterdayPrizeAcquired())
        co_return;
    const KorvexSettings* settings = KorvexSettings::GetDefaultSettings();
    // Without settings the amount is 0, yet the steps below still run and the prize is registered
    // as acquired.
    const int32_t prize = settings ? settings->dailyPrizeChallenge : 0;
    if (!prizePopup.empty()) {
        engine::Ref<PopupWindow> offer;
        auto opening = PopupManager::Get().OpenPopupRoutine(prizePopup, PopupManager::kOrdinaryLayer);
        if (PopupWindow* opened = co_await opening) offer = opened->RefTo<PopupWindow>();
        if (auto* question = dynamic_cast<YesNoPopup*>(offer.Get()); question && question->descText)
            question->descText->text =
                engine::FormatPattern(question->descText->text, {std::to_string(prize)});
        auto open = engine::WaitWhile([offer] { return offer.Get() && offer.Get()->isOpen; });
        co_await open;
    }
    if (saveGame) {
        saveGame->AddToDefaultCurrency(prize);
        // Written before the backend hears of it: a prize taken must survive a crash.
        if (auto* manager = VelmorLib::Saving::SaveGameManager::Instance()) (void)manager->SaveGame();
    }
    // Marks the prize as taken, which is what the IsYesterdayPrizeAcquired test at the top asks
    // about on a later visit.
    co_await facade->RegisterYesterdayLeaderboardPrizeAcquired();
    co_await engine::WaitRealSeconds(0.1f);
    if (engine::ParticleSystem* particles = trophyParticle.Get()) particles->Play();
    SoundManager::PlaySFX("trophy_increment_bar");
}

}  // namespace korvex
