/*
 * Turns the service's JSON answers into the game's records and converts between dates and tick
 * counts. Each reader first checks the container it cannot do without and returns a failure if it
 * is absent, then builds its result member by member. The small helpers test a member's type
 * before reading it, so an odd value becomes an empty text, a 0 or an empty optional. A reader
 * fails on an odd value only where the record would be useless without it. The functions share no
 * state.
 */
#include "online/BackendRecords.h"

#include <limits>

#include "backend/core/Clock.h"

namespace VelmorLib::Playfab {

namespace {

// Ticks from 0001-01-01 to 1970-01-01.
constexpr int64_t kUnixEpochTicks = 621355968000000000LL;

// The pointer leads into `body` and is good only while that document lives. Null stands for both a
// missing key and a `body` that is no object, so callers can pass array elements unchecked.
const nlohmann::json* Member(const nlohmann::json& body, std::string_view key) {
    if (!body.is_object()) return nullptr;
    auto it = body.find(key);
    return it == body.end() ? nullptr : &*it;
}

std::string Text(const nlohmann::json& body, std::string_view key) {
    return StringMember(body, key).value_or("");
}

// A number outside 32 bits reads as 0 instead of being cut down to other digits: 2147483648 gives
// 0, as does a missing member.
int32_t Int32(const nlohmann::json& body, std::string_view key) {
    auto value = IntMember(body, key).value_or(0);
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) return 0;
    return static_cast<int32_t>(value);
}

/// The array member `key`, or a failure naming it.
engine::Result<const nlohmann::json*> ArrayMember(const nlohmann::json& body, std::string_view key) {
    const nlohmann::json* array = Member(body, key);
    if (!array || !array->is_array())
        return engine::Failure("resposta do servidor sem a lista \"" + std::string(key) + "\"");
    return array;
}

}  // namespace

// A tick is a tenth of a microsecond, hence the factor 10. One second after 1970 is 1000000
// microseconds and gives 621355968010000000, while kTickZero gives exactly 0.
int64_t ToTicks(DateTime time) {
    return kUnixEpochTicks + time.time_since_epoch().count() * 10;
}

// The division drops what is finer than a microsecond: 17 ticks past 1970 become 1 microsecond. A
// time that went through ToTicks comes back unchanged, but an arbitrary tick count may lose its
// last digit.
DateTime FromTicks(int64_t ticks) {
    return DateTime(std::chrono::microseconds((ticks - kUnixEpochTicks) / 10));
}

// The parser yields milliseconds since 1970, which widen to microseconds without loss.
std::optional<DateTime> ParseServiceTime(std::string_view text) {
    auto ms = korvex::backend::ParseTime(text);
    if (!ms) return std::nullopt;
    return DateTime(std::chrono::milliseconds(*ms));
}

std::optional<std::string> StringMember(const nlohmann::json& body, std::string_view key) {
    const nlohmann::json* value = Member(body, key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

// Accepts only numbers written as integers: 5 is read, while 5.0 and "5" give nothing.
std::optional<int64_t> IntMember(const nlohmann::json& body, std::string_view key) {
    const nlohmann::json* value = Member(body, key);
    if (!value || !value->is_number_integer()) return std::nullopt;
    return value->get<int64_t>();
}

// One record without a text value fails the whole answer, so callers don't get a partly filled
// map.
engine::Result<GetUserDataResult> ReadUserData(const nlohmann::json& body) {
    const nlohmann::json* data = Member(body, "data");
    if (!data || !data->is_object()) return engine::Failure("resposta do servidor sem \"data\"");
    GetUserDataResult result;
    result.playFabId = Text(body, "playerId");
    result.dataVersion = IntMember(body, "dataVersion").value_or(0);
    for (const auto& [key, record] : data->items()) {
        auto value = StringMember(record, "value");
        if (!value) return engine::Failure("dado \"" + key + "\" sem valor");
        // Anything but the exact word "public" counts as private, including a missing permission.
        result.data[key] =
            UserDataRecord{*value, Text(record, "permission") == "public" ? UserDataPermission::Public
                                                                          : UserDataPermission::Private};
    }
    return result;
}

engine::Result<std::vector<CatalogItem>> ReadCatalog(const nlohmann::json& body) {
    auto items = ArrayMember(body, "items");
    if (!items) return engine::Failure(items.error());
    std::vector<CatalogItem> catalog;
    for (const auto& item : *items.value()) {
        CatalogItem read;
        read.itemId = Text(item, "itemId");
        read.itemClass = Text(item, "itemClass");
        read.displayName = Text(item, "displayName");
        read.itemImageUrl = Text(item, "imageUrl");
        const nlohmann::json* consumable = Member(item, "consumable");
        // The type test must come before get, which throws on a value that is no boolean. A 1 or
        // "true" therefore leaves the item not consumable.
        read.consumable = consumable && consumable->is_boolean() && consumable->get<bool>();
        // The id is what identifies an item, so one entry without it fails the whole catalogue,
        // while other missing texts just stay empty.
        if (read.itemId.empty()) return engine::Failure("item do catálogo sem \"itemId\"");
        catalog.push_back(std::move(read));
    }
    return catalog;
}

engine::Result<std::vector<StoreItem>> ReadStore(const nlohmann::json& body) {
    auto items = ArrayMember(body, "items");
    if (!items) return engine::Failure(items.error());
    // The currency is named once for the whole store, and each item gets its single price under
    // that name.
    std::string currency = StringMember(body, "currency").value_or("CT");
    std::vector<StoreItem> store;
    for (const auto& item : *items.value()) {
        StoreItem read;
        read.itemId = Text(item, "itemId");
        read.customData = Text(item, "customData");
        read.virtualCurrencyPrices[currency] = Int32(item, "price");
        if (read.itemId.empty()) return engine::Failure("item da loja sem \"itemId\"");
        store.push_back(std::move(read));
    }
    return store;
}

engine::Result<GetUserInventoryResult> ReadInventory(const nlohmann::json& body) {
    auto items = ArrayMember(body, "items");
    if (!items) return engine::Failure(items.error());
    GetUserInventoryResult result;
    for (const auto& item : *items.value()) {
        ItemInstance read;
        read.itemId = Text(item, "itemId");
        read.itemInstanceId = Text(item, "instanceId");
        read.itemClass = Text(item, "itemClass");
        // The count is set only when the member is an integer, so empty stays distinct from 0 uses
        // left.
        if (IntMember(item, "remainingUses")) read.remainingUses = Int32(item, "remainingUses");
        result.inventory.push_back(std::move(read));
    }
    // Unlike the items, the currencies may be missing: the inventory is then returned with no
    // balances.
    if (const nlohmann::json* currencies = Member(body, "currencies");
        currencies && currencies->is_object()) {
        // An amount that is no integer is skipped rather than entered as 0. The others are read
        // again by name to pass through the 32-bit range check.
        for (const auto& [name, amount] : currencies->items())
            if (amount.is_number_integer()) result.virtualCurrency[name] = Int32(*currencies, name);
    }
    return result;
}

engine::Result<LeaderboardResult> ReadLeaderboard(const nlohmann::json& body) {
    auto entries = ArrayMember(body, "entries");
    if (!entries) return engine::Failure(entries.error());
    // Reading a missing or garbled version as 0 would pass an empty board off as today's.
    auto version = IntMember(body, "version");
    // The range is checked on the 64-bit value, before the cast below could change it.
    if (!version || *version < 0 || *version > std::numeric_limits<int32_t>::max())
        return engine::Failure("placar sem \"version\" válida");
    LeaderboardResult result;
    result.version = static_cast<int32_t>(*version);
    // An unreadable date leaves nextReset empty, the same as a statistic that does not reset.
    if (auto reset = StringMember(body, "nextReset")) result.nextReset = ParseServiceTime(*reset);
    // Entries keep the order of the answer; nothing is sorted by position here.
    for (const auto& entry : *entries.value()) {
        result.leaderboard.push_back(LeaderboardEntry{Text(entry, "playerId"), Text(entry, "displayName"),
                                                      Int32(entry, "position"), Int32(entry, "value")});
    }
    return result;
}

}  // namespace VelmorLib::Playfab
