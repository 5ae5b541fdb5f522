#pragma once

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace VelmorLib::Saving {

/// Text keys to text values, as the save's dictionaries hold them. Ordered by key so the same data
/// always writes the same file and the same JSON.
using StringDictionary = std::map<std::string, std::string, std::less<>>;

/// One level of one world: whether it may be played, was finished, which stars were taken, and
/// free-form values.
class LevelData {
public:
    bool unlocked = false;
    bool finished = false;
    /// Star i (0, 1, 2) was collected. Level completion only ever sets entries.
    std::array<bool, 3> ranking{};
    /// Per-level values such as "Position" and "BestTime". Absent only in records read from files
    /// that stored none; kept absent so such a file writes back the same.
    std::optional<StringDictionary> customData = StringDictionary{};

    /// Stores or replaces customData[key].
    void SetData(std::string_view key, std::string_view data);
    /// customData[key], or `dft` when there is none.
    std::string GetData(std::string_view key, std::string_view dft);

    bool operator==(const LevelData&) const = default;
};

}  // namespace VelmorLib::Saving
