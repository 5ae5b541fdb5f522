/*
 * Draws one row of a daily board and starts the replay of the run it stands for. SetData stores
 * the values and Redraw copies them to the labels and images. OnLateFrame repeats the drawing, so
 * a caller may change a data member directly and see it on screen without another call.
 * PlaySpectator passes the row's playfabId and leaderboardVersion to StartSpectating, which picks
 * the level by version, fills the shared LevelHandOver and then changes the scene.
 */
#include "levelplay/LeaderboardEntryUI.h"

#include <algorithm>

#include "engine/content/SceneManager.h"
#include "engine/ui/RichText.h"
#include "levelplay/ScreenEvents.h"
#include "online/PlayfabManager.h"
#include "persistence/settings/NormalLevelSO.h"
#include "race/LevelHandOver.h"
#include "ui/audio/SoundManager.h"
#include "ui/results/ResultCard.h"
#include "ui/transition/Transition.h"

namespace korvex {

using VelmorLib::Playfab::PlayfabManager;

std::string LeaderboardEntryUI::RankText(int32_t rank, const std::array<std::string, 4>& suffixes) {
    if (rank < 0) return "Unranked";
    // Widened before adding 1, so the largest rank cannot overflow. Index 0 gives "1st", 3 gives
    // "4th", and 7 also takes suffix 3 and gives "8th".
    return std::to_string(static_cast<int64_t>(rank) + 1) + suffixes[static_cast<size_t>(std::min(rank, 3))];
}

std::string LeaderboardEntryUI::TimeText(int32_t rank, float seconds) {
    return rank < 0 ? "-" : CompetitorPostGameFrame::CardTime(seconds);
}

bool LeaderboardEntryUI::CanReplay(int32_t version) {
    const PlayfabManager* facade = PlayfabManager::Instance().Get();
    if (!facade) return false;
    return version == facade->dailyChallengeVersion || facade->yesterdayDailyChallenge != nullptr;
}

void LeaderboardEntryUI::SetData(int32_t newRank, std::string name, float time, bool player, int32_t dif) {
    rank = newRank;
    playerName = std::move(name);
    timeInSeconds = time;
    isPlayer = player;
    rankDif = dif;
    Redraw();
}

void LeaderboardEntryUI::OnLateFrame() {
    Redraw();
}

void LeaderboardEntryUI::Redraw() {
    if (engine::GameObject* holder = playerHolder.Get()) holder->SetActive(isPlayer);
    if (engine::Label* label = rankText.Get()) label->text = RankText(rank, rd);
    // Names are chosen by players, so markup in one is escaped and shown as plain text.
    if (engine::Label* label = nameText.Get()) label->text = engine::EscapeRichText(playerName);
    if (engine::Label* label = timeText.Get()) label->text = TimeText(rank, timeInSeconds);
    if (engine::UiImage* image = rankImage.Get()) {
        // An unranked row has no place to have kept or changed.
        image->gameObject().SetActive(rank >= 0);
        // Any other rankDif leaves the sprite as it was.
        if (rankDif == 1) image->sprite = rank_up;
        if (rankDif == -1) image->sprite = rank_down;
        if (rankDif == 0) image->sprite = rank_same;
    }
    // An unranked row has no run to watch.
    if (engine::GameObject* replay = replayButton.Get())
        replay->SetActive(rank >= 0 && CanReplay(leaderboardVersion));
}

void LeaderboardEntryUI::PlaySpectator() {
    PlayfabManager* facade = PlayfabManager::Instance().Get();
    if (!facade || !facade->CheckForInternetConnection()) return;
    VelmorLib::Audio::SoundManager::PlaySFX("leaderboard_replay");
    // The view is reported only when a scene change really started.
    if (StartSpectating(playfabId, leaderboardVersion)) SendScreenEvent("replay_view");
}

bool LevelSceneExists(const NormalLevelSO* level) {
    return level && !level->scene.empty() && engine::SceneManager::ResolveScene(level->scene).ok();
}

bool StartSpectating(const std::string& playfabId, int32_t version) {
    const PlayfabManager* facade = PlayfabManager::Instance().Get();
    if (!facade) return false;
    const NormalLevelSO* level = nullptr;
    // With dailyChallengeVersion 12, version 12 takes today's level and 11 yesterday's; 10 leaves
    // level null and the call returns false.
    if (version == facade->dailyChallengeVersion)
        level = facade->dailyChallenge;
    else if (version + 1 == facade->dailyChallengeVersion)
        level = facade->yesterdayDailyChallenge;
    if (!LevelSceneExists(level)) return false;
    // The hand-over is complete before the scene change is requested, since the level is told
    // through it whose run to show.
    LevelHandOver::SpectatorMode() = true;
    LevelHandOver::SpectatedPlayerID() = playfabId;
    LevelHandOver::SpectatedLeaderboardVersion() = version;
    LevelHandOver::Challenge() = true;
    VelmorLib::Transitions::Transition::Goto(level->scene);
    return true;
}

}  // namespace korvex
