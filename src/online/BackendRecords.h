#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/Result.h"

namespace VelmorLib::Playfab {

/// UTC date-time; microseconds reach back to the year 1 that tick counts start from.
using DateTime = std::chrono::sys_time<std::chrono::microseconds>;
/// 0001-01-01 00:00 UTC, tick 0: "never".
inline constexpr DateTime kTickZero{std::chrono::microseconds(-62135596800000000LL)};

/// Dates kept as text are 100-ns ticks since 0001-01-01 UTC.
int64_t ToTicks(DateTime time);
DateTime FromTicks(int64_t ticks);
/// "2030-03-10T10:00:00.000Z" as the service writes it; nothing for anything else.
std::optional<DateTime> ParseServiceTime(std::string_view text);

enum class UserDataPermission { Public, Private };

struct UserDataRecord {
    std::string value;
    UserDataPermission permission = UserDataPermission::Private;
};

struct GetUserDataResult {
    std::string playFabId;
    int64_t dataVersion = 0;
    std::map<std::string, UserDataRecord> data;
};

struct CatalogItem {
    std::string itemId;
    std::string itemClass;
    std::string displayName;
    /// Empty when the item has no picture.
    std::string itemImageUrl;
    bool consumable = false;
};

struct StoreItem {
    std::string itemId;
    /// Price per currency ("CT").
    std::map<std::string, int32_t> virtualCurrencyPrices;
    std::string customData;
};

struct ItemInstance {
    std::string itemId;
    std::string itemInstanceId;
    std::string itemClass;
    /// Consumable items only.
    std::optional<int32_t> remainingUses;
};

struct GetUserInventoryResult {
    std::vector<ItemInstance> inventory;
    std::map<std::string, int32_t> virtualCurrency;
};

struct LeaderboardEntry {
    std::string playFabId;
    std::string displayName;
    /// Rank from 0.
    int32_t position = 0;
    int32_t statValue = 0;
};

struct LeaderboardResult {
    std::vector<LeaderboardEntry> leaderboard;
    int32_t version = 0;
    /// The statistic's next reset; none for one that never resets.
    std::optional<DateTime> nextReset;
};

// Readers of the service's answers. An answer of the wrong shape is a failure naming what was
// wrong, never an exception.
engine::Result<GetUserDataResult> ReadUserData(const nlohmann::json& body);
engine::Result<std::vector<CatalogItem>> ReadCatalog(const nlohmann::json& body);
engine::Result<std::vector<StoreItem>> ReadStore(const nlohmann::json& body);
engine::Result<GetUserInventoryResult> ReadInventory(const nlohmann::json& body);
engine::Result<LeaderboardResult> ReadLeaderboard(const nlohmann::json& body);
/// Members of `body` the simple answers carry.
std::optional<std::string> StringMember(const nlohmann::json& body, std::string_view key);
std::optional<int64_t> IntMember(const nlohmann::json& body, std::string_view key);

}  // namespace VelmorLib::Playfab
