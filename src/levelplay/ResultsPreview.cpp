/*
 * Fills a results popup with fixed sample data once the component starts. Show runs as a routine:
 * it opens the popup, builds four ranked rows, adds a sample board in challenge mode, then waits
 * while the popup ranks the rows. Spectator display is switched on last, after the ranking has
 * run.
 */
#include "levelplay/ResultsPreview.h"

#include <vector>

#include "engine/platform/Log.h"
#include "levelplay/GameOverNovo.h"
#include "online/PlayfabManager.h"
#include "persistence/settings/KorvexSettings.h"
#include "ui/popup/PopupManager.h"

namespace korvex {

using VelmorLib::Popup::PopupManager;

void ResultsPreview::OnStart() {
    StartRoutine(Show());
}

engine::Routine ResultsPreview::Show() {
    engine::Ref<GameOverNovo> results;
    auto opening = PopupManager::Get().OpenPopupRoutine(popup, PopupManager::kOrdinaryLayer);
    // The cast yields null for a popup of another type as well as for one that failed to open, so
    // both end in the error below.
    if (auto* opened = dynamic_cast<GameOverNovo*>(co_await opening)) results = opened->RefTo<GameOverNovo>();
    if (!results) {
        engine::Log::Error("ResultsPreview: \"" + popup + "\" is no results popup");
        co_return;
    }
    struct Runner {
        const char* name;
        const char* hat;
        float time;
    };
    const Runner runners[] = {{"Duda", "ninja_head", 41.37f},
                              {"Bia", "llama_head", 43.02f},
                              {"Caio", "pirate_head", 45.9f},
                              {"Lia", "viking_head", 47.15f}};
    std::vector<CompetitorRunData> runs;
    size_t bot = 0;
    for (int32_t rank = 0; rank < 4; ++rank) {
        CompetitorRunData row;
        row.rank = rank;
        row.isPlayer = rank == playerRank;
        // Bots fill the ranks the player leaves free, in list order: with playerRank 1, Duda gets
        // rank 0, Bia 2 and Caio 3, and Lia is unused. A playerRank outside 0 to 3 gives four bot
        // rows.
        const Runner& who = row.isPlayer ? Runner{"Você", "no_such_hat", 0} : runners[bot++];
        row.playerName = who.name;
        row.playerHead = HatIcon(who.hat);
        // The rank is added as whole seconds to spread the rows: at rank 1 the player shows 43.48,
        // and Bia at rank 2 shows 45.02.
        row.time = row.isPlayer ? 42.48f + static_cast<float>(rank) : who.time + static_cast<float>(rank);
        row.bestTime = row.isPlayer ? 40.91f : row.time;
        row.diamonds = row.isPlayer ? 7 : 0;
        row.totalDiamonds = row.isPlayer ? 12 : 0;
        row.trophies = row.isPlayer ? trophies : 0;
        runs.push_back(row);
    }
    results->raceStars = {true, false, true};
    if (results->challengeMode && !spectator) {
        std::vector<VelmorLib::Playfab::LeaderboardEntry> board;
        const char* names[] = {"Duda", "Bia", "Você", "Caio", "Lia", "Rafa", "Nina", "Téo"};
        const std::string me = VelmorLib::Playfab::PlayfabManager::Instance()
                                   ? VelmorLib::Playfab::PlayfabManager::Instance()->loggedPlayerId
                                   : std::string();
        for (int32_t i = 0; i < 8; ++i)
            board.push_back({i == 2 && !me.empty() ? me : std::string(names[i]), names[i], i,
                             KorvexSettings::SecondsToStat(40.5f + 1.3f * static_cast<float>(i))});
        results->SetLeaderboard(board, 5, 2);
    }
    engine::Routine counting = results->SetCompetitorsRank(std::move(runs), true);
    co_await counting;
    // Looked up again because the popup may have closed during the wait.
    if (GameOverNovo* shown = results.Get(); shown && spectator) shown->SetSpectator();
}

}  // namespace korvex
