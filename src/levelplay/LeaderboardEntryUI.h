#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiImage.h"

namespace korvex {

struct NormalLevelSO;

/// One row of a daily board: rank, name and time, the player's own marker, the rank change of
/// the last run and the way to watch the run. Shared by the board screen and the challenge
/// results. Redrawn every frame from its data members.
class LeaderboardEntryUI : public engine::Component {
public:
    engine::Ref<engine::Label> rankText;
    engine::Ref<engine::Label> nameText;
    engine::Ref<engine::Label> timeText;
    engine::Ref<engine::GameObject> playerHolder;
    engine::Ref<engine::UiImage> rankImage;
    /// Not driven.
    engine::Ref<engine::UiImage> leagueImage;
    std::string rank_up;
    std::string rank_down;
    std::string rank_same;
    engine::Ref<engine::GameObject> replayButton;

    /// 0 is first; negative is unranked.
    int32_t rank = -1;
    /// +1 moved up, -1 moved down, 0 stayed.
    int32_t rankDif = 0;
    std::string playerName;
    float timeInSeconds = 0;
    bool isPlayer = false;
    int32_t leaderboardVersion = 0;
    std::string playfabId;
    /// Suffixes for ranks 1, 2, 3 and every later one.
    std::array<std::string, 4> rd{"st", "nd", "rd", "th"};

    ENGINE_FIELDS(LeaderboardEntryUI, rankText, nameText, timeText, playerHolder, rankImage, leagueImage,
                  rank_up, rank_down, rank_same, replayButton, rank, rankDif, playerName, timeInSeconds,
                  isPlayer, leaderboardVersion, playfabId, rd)
    ENGINE_METHODS(LeaderboardEntryUI, PlaySpectator)

    void SetData(int32_t rank, std::string playerName, float time, bool isPlayer, int32_t rankDif);
    /// Replays this row's run; nothing without a connection or a level to replay it on.
    void PlaySpectator();
    /// Draws the data members now (also done every frame).
    void Redraw();

    /// "Unranked" below 0, else the 1-based rank and its suffix; the suffix follows the rank
    /// index only, so 21 reads "21th".
    static std::string RankText(int32_t rank, const std::array<std::string, 4>& suffixes);
    /// "-" unranked, else minutes:seconds:hundredths.
    static std::string TimeText(int32_t rank, float seconds);
    /// Whether a row of `version` can be watched: today's board always, yesterday's only while
    /// yesterday's level is known.
    static bool CanReplay(int32_t version);

protected:
    void OnLateFrame() override;
};

/// Whether `level` names a scene that can be loaded; a level of the settings whose scene is
/// not shipped cannot be raced.
bool LevelSceneExists(const NormalLevelSO* level);
/// Sets the replay hand-over and leaves for the level of the board `version` belongs to.
/// Nothing is set when no such level is known: a hand-over for a scene that never loads would
/// turn the next normal race into a replay. Whether a scene change was started.
bool StartSpectating(const std::string& playfabId, int32_t version);

}  // namespace korvex
