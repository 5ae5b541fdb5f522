// Player data: reads, the cache of the player's own data and writes.
#include <charconv>

#include "engine/platform/Log.h"
#include "online/PlayfabManager.h"
#include "online/RequestShapes.h"

namespace VelmorLib::Playfab {

namespace {

// Accepts only text that is one whole number from end to end: "12" gives 12, while empty text,
// "12x", "+5" or a number beyond 64 bits gives nullopt. The end-pointer test is what refuses
// "12x", since from_chars alone would stop at the x and report 12.
std::optional<int64_t> ReadInteger(const std::string& text) {
    int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Reads through 64 bits and then checks the range, so "3000000000" is refused here instead of
// turning negative in the cast.
std::optional<int32_t> ReadInt32(const std::string& text) {
    auto value = ReadInteger(text);
    if (!value || *value < INT32_MIN || *value > INT32_MAX) return std::nullopt;
    return static_cast<int32_t>(*value);
}

void BadKey(const std::string& key, const std::string& value) {
    engine::Log::Warning("Player data \"" + key + "\" does not read (\"" + value + "\"); kept the old value");
}

}  // namespace

engine::Task<std::optional<GetUserDataResult>> PlayfabManager::GetUserData(
    std::string playfabId, std::optional<std::vector<std::string>> keys) {
    std::string path = "/v1/players/" + EncodeUrlPart(playfabId) + "/data";
    // Without keys, or with an empty list, the path carries no filter. Each key is encoded on its
    // own, so the commas stay plain separators: keys x and y give "?keys=x,y".
    if (keys && !keys->empty()) {
        path += "?keys=";
        for (size_t i = 0; i < keys->size(); ++i) {
            if (i) path.push_back(',');
            path.append(EncodeUrlPart((*keys)[i]));
        }
    }
    BackendAnswer answer = co_await Exchange(GetRequest(path));
    auto result = ReadAnswer(answer, ReadUserData);
    // ReadAnswer puts an error into the answer when the body does not read, so answer.error is set
    // whenever the result is empty. The retry holds copies of both arguments because it may run
    // after this coroutine has ended.
    if (!result)
        ThrowRequestError(*answer.error,
                          [this, playfabId, keys] { return AsRoutine(GetUserData(playfabId, keys)); });
    co_return result;
}

engine::Routine PlayfabManager::CacheUserData() {
    // Numbered before the request goes out, so the number follows the order of sending and not of
    // arrival.
    uint64_t sequence = ++userDataSequence_;
    std::optional<GetUserDataResult> result = co_await GetUserData(loggedPlayerId, std::nullopt);
    // GetUserData has registered the failure already; the cached fields stay as they were.
    if (!result) co_return;
    ApplyUserDataSnapshot(sequence, result->data);
    const auto& data = result->data;
    auto value = [&data](const char* key) -> const std::string* {
        auto it = data.find(key);
        return it == data.end() ? nullptr : &it->second.value;
    };

    // One value that does not read is logged and skipped; the others still fill their fields.
    shownPowerups.clear();
    if (const std::string* text = value("shown_powerups")) {
        // The last argument turns exceptions off: bad JSON comes back as a discarded value, which
        // fails is_array.
        auto list = nlohmann::json::parse(*text, nullptr, false);
        if (list.is_array()) {
            for (const auto& element : list)
                shownPowerups.push_back(element.is_string() ? element.get<std::string>() : element.dump());
        } else {
            BadKey("shown_powerups", *text);
        }
    }
    collectedPrizes.clear();
    if (const std::string* text = value("collected_prizes")) {
        auto list = nlohmann::json::parse(*text, nullptr, false);
        bool allIntegers = list.is_array();
        for (const auto& element : list) allIntegers = allIntegers && element.is_number_integer();
        // All or nothing: [1, 2, "x"] adds no prize, not even the first two.
        if (allIntegers) {
            for (const auto& element : list) collectedPrizes.push_back(element.get<int32_t>());
        } else {
            BadKey("collected_prizes", *text);
        }
    }
    auto readTicks = [&value](const char* key, DateTime& field) {
        // Reset before the lookup, so an absent key reads as the zero time; readNumber leaves its
        // field alone in that case.
        field = kTickZero;
        const std::string* text = value(key);
        if (!text) return;
        if (auto ticks = ReadInteger(*text)) {
            field = FromTicks(*ticks);
        } else {
            BadKey(key, *text);
        }
    };
    auto readNumber = [&value](const char* key, int32_t& field) {
        const std::string* text = value(key);
        if (!text) return;
        if (auto number = ReadInt32(*text)) {
            field = *number;
        } else {
            BadKey(key, *text);
        }
    };
    readTicks("free_trophy_timestamp", lastFreeTrophyAcquired);
    readNumber("trophy_max", maxTrophy);
    readNumber("last_leaderboard_prize_acquired", lastLeaderboardPrizeAcquired);
    const std::string* head = value("head_skin_equipped");
    const std::string* body = value("body_skin_equipped");
    const std::string* trail = value("trail_equipped");
    headSkinEquipped = head ? *head : "stickman_head";
    bodySkinEquipped = body ? *body : "stickman_body";
    trailEquipped = trail ? *trail : "default_trail";
    readTicks("last_nickname_changed", lastNicknameChanged);
    // The preferences copy ("PlayerPrefs") is applied only by an explicit restore, never here:
    // reading the cache must not overwrite the player's settings on this device.
}

engine::Routine PlayfabManager::UpdateUserData(std::map<std::string, std::string> data,
                                               UserDataPermission permission) {
    nlohmann::json body = {{"data", data},
                           {"permission", permission == UserDataPermission::Public ? "public" : "private"}};
    BackendAnswer answer = co_await Exchange(PostRequest("/v1/me/data", std::move(body)));
    if (answer.error) {
        ThrowRequestError(*answer.error,
                          [this, data, permission] { return UpdateUserData(data, permission); });
        co_return;
    }
    // Sent without waiting: this routine ends while the read is still under way, so cachedUserData
    // can hold the previous values for a while after a successful write.
    RefreshCachedUserData();
}

engine::Routine PlayfabManager::UpdateUserData(std::string key, std::string value,
                                               UserDataPermission permission) {
    std::map<std::string, std::string> data;
    data.emplace(std::move(key), std::move(value));
    // Hands back the routine of the map overload, so a failure is registered there and its retry
    // sends the same one-entry map.
    return UpdateUserData(std::move(data), permission);
}

void PlayfabManager::RefreshCachedUserData() {
    uint64_t sequence = ++userDataSequence_;
    Client().Send(GetRequest("/v1/me/data"), [this, sequence](BackendAnswer answer) {
        if (answer.error) return;
        if (auto read = ReadUserData(answer.body))
            ApplyUserDataSnapshot(sequence, std::move(read.value().data));
    });
}

// Reads 5 and 6 may be answered in reverse: 6 is applied and sets userDataApplied_ to 6, then 5 is
// below it and is dropped.
void PlayfabManager::ApplyUserDataSnapshot(uint64_t sequence, std::map<std::string, UserDataRecord> data) {
    // Reads overtake each other; one sent before the snapshot we hold is stale.
    if (sequence < userDataApplied_) return;
    userDataApplied_ = sequence;
    cachedUserData = std::move(data);
}

}  // namespace VelmorLib::Playfab
