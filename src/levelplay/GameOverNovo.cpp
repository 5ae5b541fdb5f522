/*
 * Runs the popup that follows a race: it places the result cards, pays the trophies into the save
 * while the numbers count, shows the leaderboard and picks the next scene. SetCompetitorsRank
 * starts the flow and goes to TrophyAnimationRoutine, either directly or by way of the multiply
 * offer, which ends in the same routine. The link between them is playerFrame: PlaceCard sets it,
 * both routines wait for it, and its trophiesWon is the amount paid. The leaderboard arrives
 * separately through SetLeaderboard or ShowLeaderboardError. Leaving by any button closes the
 * popup, which drops the held callbacks.
 */
#include "levelplay/GameOverNovo.h"

#include <algorithm>
#include <cmath>

#include "engine/content/ObjectTemplate.h"
#include "engine/content/SceneManager.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/platform/Log.h"
#include "engine/platform/Preferences.h"
#include "engine/ui/FormatPattern.h"
#include "engine/ui/RectNode.h"
#include "levelplay/LeaderboardEntryUI.h"
#include "levelplay/LevelPlayScenes.h"
#include "online/AnalyticsManager.h"
#include "online/MultiplyPrizePopup.h"
#include "online/PlayfabManager.h"
#include "online/RewardedVideos.h"
#include "persistence/save/KorvexSave.h"
#include "persistence/save/SaveGameManager.h"
#include "persistence/settings/KorvexSettings.h"
#include "race/Game.h"
#include "race/LevelHandOver.h"
#include "ui/audio/SoundManager.h"
#include "ui/popup/PopupManager.h"
#include "ui/transition/Transition.h"
#include "ui/widgets/WidgetUtils.h"

namespace korvex {

using VelmorLib::Audio::SoundManager;
using VelmorLib::Playfab::PlayfabManager;
using VelmorLib::Popup::PopupManager;
using VelmorLib::Transitions::Transition;

namespace {

void Show(const engine::Ref<engine::GameObject>& object, bool shown) {
    VelmorLib::UI::Show(object.Get(), shown);
}

constexpr const char* kDefaultHat = "stickman_head";

}  // namespace

// Counts at 60 trophies a second up to the cap: 30 take 0.5 seconds, and 600 would take 10 but
// stop at maxSeconds.
float TrophyCountUp::Duration(int32_t won, float maxSeconds) {
    if (won <= 0) return 0;
    return std::min(maxSeconds, static_cast<float>(won) / 60.0f);
}

int32_t TrophyCountUp::At(int32_t from, int32_t to, float t, float duration) {
    // Written as a negated test so that a NaN duration also ends at the target, and no division by
    // zero can follow.
    if (!(duration > 0) || t >= duration) return to;
    const double f = std::clamp(static_cast<double>(t) / duration, 0.0, 1.0);
    // Worked in double so that the difference of two 32-bit values cannot overflow. From 100 to
    // 160, at 0.25 of 0.5 seconds, this gives 130.
    return static_cast<int32_t>(std::trunc(from + (static_cast<double>(to) - from) * f));
}

// Challenges use the settings' own table and other races use their world's. Missing settings, an
// unknown world or a table too short for the rank give 1, which leaves the trophies as they are.
int32_t TrophyMultiplier(bool challenge, int world, int32_t rank) {
    const KorvexSettings* settings = KorvexSettings::GetDefaultSettings();
    if (!settings) return 1;
    const std::vector<int32_t>* table = &settings->trophyMultiplyValues;
    if (!challenge) {
        const WorldSO* own = settings->GetWorld(world);
        if (!own) return 1;
        table = &own->trophyMultiplyValues;
    }
    // Ranks outside 0..3 take the nearest end of the table, so a rank of 6 reads entry 3.
    const size_t index = static_cast<size_t>(std::clamp(rank, 0, 3));
    return index < table->size() ? (*table)[index] : 1;
}

const char* TrophyMultiplyEvent(bool challenge, int32_t trophiesWon) {
    if (challenge) return "endgame_challenge_rv";
    return trophiesWon <= 0 ? "multiply_endgameFail_rv" : "multiply_endgame_rv";
}

// A lower position is better. When the player climbs from 5 to 2, the player's row gets 1, the
// rows now at 3, 4 and 5 get -1 because they were pushed down, and the others get 0. Without a
// climb every row gets 0.
int32_t BoardRankChange(int32_t position, bool isPlayer, int32_t last, int32_t now) {
    if (now >= last) return 0;
    if (isPlayer) return 1;
    return position > now && position <= last ? -1 : 0;
}

// An unknown hat falls back to the default hat's icon, and to an empty address when that is
// missing too.
std::string HatIcon(std::string_view hatId) {
    const KorvexSettings* settings = KorvexSettings::GetDefaultSettings();
    if (!settings) return {};
    if (const SpriteAddress* icon = settings->skinIcons.Find(hatId)) return *icon;
    if (const SpriteAddress* icon = settings->skinIcons.Find(kDefaultHat)) return *icon;
    return {};
}

void GameOverNovo::OnStart() {
    TakeOpeningState();
}

// Runs once, from OnStart or from SetCompetitorsRank, whichever comes first. The coin label's text
// is its format pattern, and ShowCoins overwrites it, so a second pass would take a finished
// number for the pattern.
void GameOverNovo::TakeOpeningState() {
    // The opener may feed the popup in the frame it opened, before its first frame.
    if (opened_) return;
    opened_ = true;
    if (auto* manager = VelmorLib::Saving::SaveGameManager::Instance())
        saveGame = manager->GetSaveGame<KorvexSave>();
    if (engine::Label* label = coinsText.Get()) coinsTextPattern = label->text;
    ShowCoins(saveGame ? saveGame->GetDefaultCurrencyAmount() : 0);
}

void GameOverNovo::OnFrame() {
    PopupWindow::OnFrame();
    // Applied again every frame, so it holds whenever SetSpectator is called and whatever the
    // leaderboard calls have shown in between.
    if (!spectator) return;
    // A replay has no board of its own to wait for.
    if (engine::GameObject* list = entryParentList.Get())
        if (engine::GameObject* area = list->parent()) area->SetActive(false);
    Show(loadingAnimation, false);
    Show(errorObject, false);
    Show(statusSentObject, true);
}

void GameOverNovo::OnDestroy() {
    ReleaseCallbacks();
    PopupWindow::OnDestroy();
}

std::string GameOverNovo::CoinsText(int32_t amount) const {
    // An empty label falls back to the bare number. The conditional yields a temporary string,
    // which the reference keeps alive until the function returns.
    const std::string& pattern = coinsTextPattern.empty() ? std::string("{0}") : coinsTextPattern;
    return engine::FormatPattern(pattern, {std::to_string(amount)});
}

void GameOverNovo::ShowCoins(int32_t amount) {
    if (engine::Label* label = coinsText.Get()) label->text = CoinsText(amount);
}

// Fills one slot's card and records it in currentPodium. Returns null, with nothing recorded, when
// the template, the slot's parent or the card component is missing.
CompetitorPostGameFrame* GameOverNovo::PlaceCard(size_t slot, const CompetitorRunData& run,
                                                 bool winTrophies) {
    const engine::ObjectTemplateRef& made = run.isPlayer ? playerFrameTemplate : competitorFrameTemplate;
    engine::GameObject* parent =
        slot < competitorFrameParents.size() ? competitorFrameParents[slot].Get() : nullptr;
    if (!made || !parent) return nullptr;
    auto object = engine::Instantiate(made, parent);
    if (!object) {
        engine::Log::Warning("GameOverNovo: result card: " + object.error());
        return nullptr;
    }
    auto* card = object.value()->GetComponent<CompetitorPostGameFrame>();
    if (!card) return nullptr;
    card->rank = run.rank;
    card->playerName = run.playerName;
    card->diamonds = run.diamonds;
    card->totalDiamonds = run.totalDiamonds;
    card->time = run.time;
    card->bestTime = run.bestTime;
    card->isPlayer = run.isPlayer;
    card->playerHead = run.playerHead.empty() ? HatIcon(kDefaultHat) : std::string(run.playerHead);
    card->stillRunning = run.stillRunning;
    card->showStars = run.isPlayer;
    card->starsCollected = raceStars;
    // With winTrophies off the card holds 0, and the payout that reads it then leaves the balance
    // unchanged.
    card->trophiesWon = winTrophies ? run.trophies : 0;
    // Setting this releases the routines that wait for the player's card.
    if (run.isPlayer) playerFrame = card->RefTo<CompetitorPostGameFrame>();
    currentPodium.emplace_back(run, card->RefTo<CompetitorPostGameFrame>());
    card->UpdateUI();
    return card;
}

engine::Routine GameOverNovo::SetCompetitorsRank(std::vector<CompetitorRunData> runs, bool winTrophies) {
    TakeOpeningState();
    currentPodium.clear();
    // Read before the cards are placed, because PlaceCard copies raceStars into each one.
    if (const Game* race = Game::ST().Get()) raceStars = race->GetCollectedStars();
    for (size_t i = 0; i < runs.size() && i < static_cast<size_t>(kCards); ++i)
        PlaceCard(i, runs[i], winTrophies);
    // The cards have no entry animation of their own to carry the swoosh.
    if (!currentPodium.empty()) CardSwoosh();
    // The buttons stay hidden until TrophyAnimationRoutine ends, so the popup cannot be left
    // through them while the trophies are counted.
    Show(buttonGroup, false);
    // An offer without a video to show would only be a refusal.
    const VelmorLib::Ads::RewardedVideos* videos = VelmorLib::Ads::RewardedVideos::Current();
    if (showTrophyMultiplyOffer && videos && videos->IsRewardedLoaded())
        co_await TrophyMultiplyRoutine();
    else
        co_await TrophyAnimationRoutine();
}

namespace {

// Made outside the routine: GCC 12 destroys a capturing lambda built inside a coroutine twice.
std::function<void()> MultipliedTrophies(engine::Ref<GameOverNovo> self, bool challenge, int32_t won,
                                         int32_t multiplier) {
    // Holds a Ref and not a raw pointer, because the popup may be gone when the offer is accepted;
    // the event is sent even then. The card is set from the original amount, so 20 trophies at 3
    // become 60 and a repeated call would not multiply them again.
    return [self, challenge, won, multiplier] {
        if (auto* analytics = VelmorLib::Analytics::AnalyticsManager::Instance().Get())
            analytics->SendEvent(TrophyMultiplyEvent(challenge, won));
        GameOverNovo* popup = self.Get();
        if (!popup || !popup->playerFrame) return;
        popup->playerFrame->trophiesWon = won * multiplier;
        popup->playerFrame->UpdateUI();
    };
}

auto UntilClosed(engine::Ref<VelmorLib::Popup::PopupWindow> open) {
    // A window that was destroyed counts as closed, so the wait cannot hang on it.
    return engine::WaitUntil([open] { return !open || !open->isOpen; });
}

}  // namespace

// Shows the offer and waits for it to close before the payout. Accepting changes only the card's
// trophiesWon, which TrophyAnimationRoutine reads afterwards, so the order of the two decides
// whether the multiplied amount is paid.
engine::Routine GameOverNovo::TrophyMultiplyRoutine() {
    auto hasPlayer = engine::WaitUntil([this] { return playerFrame.Get() != nullptr; });
    co_await hasPlayer;
    const int32_t won = playerFrame->trophiesWon;
    // Only a real loss opens the other popup; a result of exactly 0 uses the ordinary one.
    const std::string& address = won < 0 ? trophyMultiplyPopupBad : trophyMultiplyPopup;
    VelmorLib::Popup::PopupWindow* window = address.empty() ? nullptr
                                                            : co_await PopupManager::Get().OpenPopupRoutine(
                                                                  address, PopupManager::kOrdinaryLayer);
    // The cast gives null both for a window that did not open and for one of another type; either
    // way the payout goes ahead without an offer.
    if (auto* offer = dynamic_cast<MultiplyPrizePopup*>(window)) {
        const int32_t multiplier =
            TrophyMultiplier(challengeMode, LevelHandOver::WorldIndex(), playerFrame->rank);
        // The amount at stake is shown without its sign, the result with it: 20 trophies at 3 show
        // "3", 20 and 60.
        offer->SetAmounts(std::to_string(multiplier), std::abs(won), won * multiplier);
        if (offer->multiplierText) offer->multiplierText->gameObject().SetActive(won >= 0);
        offer->OnAccept = MultipliedTrophies(RefTo<GameOverNovo>(), challengeMode, won, multiplier);
        auto closed = UntilClosed(offer->RefTo<VelmorLib::Popup::PopupWindow>());
        co_await closed;
    }
    co_await TrophyAnimationRoutine();
}

// Adds a runner who arrives late to the next slot, up to kCards. Clearing isPlayer keeps
// playerFrame on the real player's card, and no trophies are shown for the newcomer.
void GameOverNovo::AddEntry(const CompetitorRunData& entry) {
    if (currentPodium.size() >= static_cast<size_t>(kCards)) return;
    CompetitorRunData late = entry;
    late.isPlayer = false;
    PlaceCard(currentPodium.size(), late, false);
}

// The save's balance changes in one step before any counting starts, and the animation only
// changes what is drawn. Closing the popup halfway therefore does not leave a partly paid amount.
engine::Routine GameOverNovo::TrophyAnimationRoutine() {
    auto hasPlayer = engine::WaitUntil([this] { return playerFrame.Get() != nullptr; });
    co_await hasPlayer;
    const int32_t start = saveGame ? saveGame->GetDefaultCurrencyAmount() : 0;
    const int32_t won = playerFrame->trophiesWon;
    if (won <= 0) {
        // The balance never goes below nothing: a loss takes what there is.
        if (saveGame) saveGame->SpendDefaultCurrency(std::min(-won, saveGame->GetDefaultCurrencyAmount()));
        ShowCoins(saveGame ? saveGame->GetDefaultCurrencyAmount() : start);
        for (int32_t i = 0; i < -won; ++i) {
            co_await engine::WaitRealSeconds(0.1f);
            // The card is looked up again after each wait, since it may have been destroyed while
            // the routine was suspended.
            if (CompetitorPostGameFrame* card = playerFrame.Get()) {
                ++card->trophiesWon;
                card->UpdateUI();
            }
        }
    } else {
        if (saveGame) saveGame->AddToDefaultCurrency(won);
        // Read back from the save, so the count ends on the balance it really holds; the sum is
        // used only when there is no save.
        const int32_t end = saveGame ? saveGame->GetDefaultCurrencyAmount() : start + won;
        const float duration = TrophyCountUp::Duration(won, maxCoinAnimationTime);
        for (float t = 0; t < duration; t += engine::Time::Delta()) {
            if (CompetitorPostGameFrame* card = playerFrame.Get()) {
                // The card drains from won to 0 while the coin label climbs from start to end over
                // the same time.
                card->trophiesWon = TrophyCountUp::At(won, 0, t, duration);
                card->UpdateUI();
            }
            SoundManager::PlaySFX("trophy_increment_bar");
            ShowCoins(TrophyCountUp::At(start, end, t, duration));
            co_await engine::NextFrame();
        }
        // The loop stops before t reaches the duration, so its last frame can fall short; the
        // exact final values are set here. A duration of 0 skips the loop and comes straight to
        // this point.
        if (CompetitorPostGameFrame* card = playerFrame.Get()) {
            card->trophiesWon = 0;
            card->UpdateUI();
        }
        ShowCoins(end);
    }
    // Challenge runs have no level record to save with, so the count-up is saved here.
    if (challengeMode && !spectator && !LevelHandOver::SpectatorMode())
        if (auto* manager = VelmorLib::Saving::SaveGameManager::Instance()) (void)manager->SaveGame();
    Show(buttonGroup, true);
}

// Rebuilds the board from scratch, so it can be called again after a retry. The old rows are
// destroyed first, and a row that cannot be made is skipped without stopping the rest.
void GameOverNovo::SetLeaderboard(const std::vector<VelmorLib::Playfab::LeaderboardEntry>& entries,
                                  int32_t playerLastPosition, int32_t playerNewPosition) {
    for (auto& row : rows_)
        if (LeaderboardEntryUI* ui = row.Get()) engine::Destroy(&ui->gameObject());
    rows_.clear();
    const PlayfabManager* facade = PlayfabManager::Instance().Get();
    engine::GameObject* parent = entryParentList.Get();
    LeaderboardEntryUI* mine = nullptr;
    for (const auto& entry : entries) {
        if (!entryTemplate || !parent) break;
        auto object = engine::Instantiate(entryTemplate, parent);
        if (!object) continue;
        auto* row = object.value()->GetComponent<LeaderboardEntryUI>();
        if (!row) continue;
        // Without the online facade no row is marked as the player's, so the list is not scrolled
        // to one either.
        const bool isPlayer = facade && entry.playFabId == facade->loggedPlayerId;
        row->playfabId = entry.playFabId;
        row->leaderboardVersion = facade ? facade->dailyChallengeVersion : 0;
        row->SetData(entry.position, entry.displayName, KorvexSettings::StatToSeconds(entry.statValue),
                     isPlayer,
                     BoardRankChange(entry.position, isPlayer, playerLastPosition, playerNewPosition));
        if (isPlayer) mine = row;
        rows_.push_back(row->RefTo<LeaderboardEntryUI>());
    }
    // Done after the loop, when all the rows are in the list, to centre the player's own row.
    if (VelmorLib::UI::SnappableScroll* scroll = entryScroll.Get(); scroll && mine)
        if (auto* box = mine->GetComponent<engine::RectNode>())
            scroll->SnapTo(*box, VelmorLib::UI::SnapType::Center, {}, VelmorLib::UI::SnapDirection::Vertical,
                           false);
    Show(loadingAnimation, false);
    Show(errorObject, false);
    Show(statusSentObject, true);
}

void GameOverNovo::ShowLeaderboardError(std::function<void()> retry) {
    onLeaderboardErrorRetry = std::move(retry);
    Show(loadingAnimation, false);
    Show(errorObject, true);
}

void GameOverNovo::RetryLeaderboard() {
    if (!onLeaderboardErrorRetry) return;
    // The display is switched before the callback runs, so a callback that answers at once has the
    // last word on what is shown.
    Show(errorObject, false);
    Show(loadingAnimation, true);
    onLeaderboardErrorRetry();
}

void GameOverNovo::SetSpectator() {
    spectator = true;
}

// Ties a subscription to the popup's lifetime: it is kept until ReleaseCallbacks runs on closing
// or destruction.
void GameOverNovo::HoldUntilClosed(engine::Subscription subscription) {
    heldSubscriptions_.push_back(std::move(subscription));
}

// Called from both ClosePopup and OnDestroy, since the popup can be destroyed without being closed
// first; a second call finds nothing left to release.
void GameOverNovo::ReleaseCallbacks() {
    heldSubscriptions_.clear();
    OnNextClicked = nullptr;
    onLeaderboardErrorRetry = nullptr;
}

void GameOverNovo::ClosePopup() {
    ReleaseCallbacks();
    PopupWindow::ClosePopup();
}

void GameOverNovo::CardSwoosh() {
    SoundManager::PlaySFX("scores_entering");
}

void GameOverNovo::RestartClicked() {
    Restart();
}
void GameOverNovo::LeaveClicked() {
    Leave();
}
void GameOverNovo::NextLevelClicked() {
    NextLevel();
}

void GameOverNovo::OpenFeedbackPopup() {
    PopupManager::Get().OpenPopup("FastFeedbackPopup", PopupManager::kOrdinaryLayer);
}

// Reloads the daily challenge's scene in challenge mode and the active scene otherwise. A
// challenge whose scene cannot be found leads to the main menu.
void GameOverNovo::Restart() {
    if (challengeMode) {
        const PlayfabManager* facade = PlayfabManager::Instance().Get();
        if (facade && LevelSceneExists(facade->dailyChallenge)) {
            // Both flags are set before the transition starts, so they are in place when the scene
            // loads.
            LevelHandOver::Challenge() = true;
            LevelHandOver::PreventChallengeReset() = true;
            engine::Log::Info("Setting UGC Challenge to true");
            Transition::Goto(facade->dailyChallenge->scene);
        } else {
            Transition::Goto(kMainMenuScene);
        }
    } else if (const std::string& level = engine::Engine::Current().activeScene().path(); !level.empty()) {
        // By its address: a scene's name is only its title ("Level 5"), which no load resolves.
        Transition::Goto(level);
    }
    SoundManager::PlaySFX("button_press");
    ClosePopup();
}

void GameOverNovo::Leave() {
    // The leaderboard is chosen only when all four conditions hold, including a
    // LeaderboardTutorial preference that is 0 or not yet set; otherwise the main menu opens.
    const bool toBoard = !normalGame && saveGame && saveGame->timePlayed > 900 &&
                         engine::Preferences::Get().GetInt("LeaderboardTutorial", 0) == 0;
    Transition::Goto(toBoard ? kLeaderboardScene : kMainMenuScene);
    engine::Time::SetScale(1);
    SoundManager::PlaySFX("button_press");
    ClosePopup();
}

// Challenge mode goes to the leaderboard and a normal game to the last unlocked level; in any
// other mode OnNextClicked decides, if it is set. All of them then restore the time scale and
// close the popup.
void GameOverNovo::NextLevel() {
    if (challengeMode) {
        Transition::Goto(kLeaderboardScene);
    } else if (normalGame) {
        int world = 0;
        int level = 0;
        const KorvexSettings* settings = KorvexSettings::GetDefaultSettings();
        const WorldSO* next = nullptr;
        if (saveGame && saveGame->GetLastUnlockedLevel(world, level) && settings)
            next = settings->GetWorld(world);
        // The level is a zero-based index: in a world of 10 levels, 9 is still playable, while 10
        // falls through to the level select.
        if (next && level < next->LevelCount()) {
            LevelHandOver::Challenge() = false;
            LevelHandOver::WorldIndex() = world;
            LevelHandOver::LevelIndex() = level;
            Transition::Goto(next->levels[static_cast<size_t>(level)]);
        } else {
            const int current = LevelHandOver::WorldIndex();
            engine::Log::Info("Ultimo level do mundo, mandando pro level select direto pra abrir o mundo " +
                              std::to_string(current + 1));
            const int lastWorld = settings ? std::max(0, settings->WorldCount() - 1) : 0;
            // Capped at the last world: with 4 worlds, finishing world index 3 opens index 3 again
            // instead of 4.
            LevelHandOver::OpenOnWorld() = std::min(current + 1, lastWorld);
            Transition::Goto(kLevelSelectScene);
        }
    } else if (OnNextClicked) {
        // Copied: the call may close this popup, which lets the callback go.
        auto next = OnNextClicked;
        next();
    }
    engine::Time::SetScale(1);
    SoundManager::PlaySFX("button_press");
    ClosePopup();
}

}  // namespace korvex
