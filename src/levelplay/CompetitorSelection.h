#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "online/BackendRecords.h"

namespace korvex {

using PlayerData = std::map<std::string, VelmorLib::Playfab::UserDataRecord>;

/// A decimal integer stored as text (player data, level data); `fallback` for anything else.
int32_t DecimalOr(std::string_view text, int32_t fallback);

/// The player-data keys a competitor's run is read from.
std::vector<std::string> ChallengeRunKeys();

/// What a competitor's public data gives a race of `levelId` on daily version `version`.
struct ChallengeRun {
    /// The run's bytes; none when no stored run belongs to this race or none decodes.
    std::optional<std::vector<uint8_t>> recording;
    /// Statistic value of the chosen run's time; 0 when unknown.
    int32_t bestStat = 0;
    std::string hatSkin;
    std::string bodySkin;
    std::string trail;
};

/// Yesterday's copy ("Y_" keys) wins over the plain keys when both belong to `version`; each copy
/// is checked against its own level id and timed from its own time, and one that does not
/// decode as a recording is passed over.
ChallengeRun ChooseChallengeRun(const PlayerData& data, int32_t version, std::string_view levelId);

/// The "Y_" keys to write beside today's first run, from the player's `data` as stored: its run
/// when it is of yesterday's challenge (`dailyVersion` - 1), else none (today's run keeps the
/// copy it has, an older run is dropped).
std::map<std::string, std::string> YesterdayKeys(const PlayerData& data, int32_t dailyVersion);

/// Whether a run of `finishTime` seconds replaces the player's daily entry `last`.
bool ImprovesChallengeEntry(const std::optional<VelmorLib::Playfab::LeaderboardEntry>& last,
                            float finishTime);

}  // namespace korvex
