/*
 * Reads and writes the key-value data of players. GetPlayerData resolves whose data is wanted and
 * asks storage to leave out private entries unless the caller is the owner; UpdatePlayerData
 * writes only to the caller's own data. The contents of an update are checked before its single
 * storage call, so one bad key or value refuses the whole request.
 */
#include "backend/core/Text.h"
#include "backend/service/Fields.h"
#include "backend/service/GameService.h"

namespace korvex::backend {
namespace {

using nlohmann::json;

constexpr size_t kMaxKeysPerRead = 64;

}  // namespace

Result<Reply> GameService::GetPlayerData(const Call& call) {
    // Without a path segment the request is about the caller.
    std::string who = call.path.empty() ? std::string("me") : call.path[0];
    auto key = ResolvePlayer(call, who);
    if (!key) return key.error();
    auto keys = fields::KeysParameter(call.query, kMaxKeysPerRead);
    if (!keys) return keys.error();
    bool own = key.value() == call.player;
    // Another player's private keys are left out as if they did not exist.
    auto data = storage_.GetPlayerData(key.value(), keys.value(), !own);
    if (!data) return data.error();
    Reply reply;
    reply.body = {
        {"playerId", PublicId(key.value())}, {"dataVersion", data->dataVersion}, {"data", json::object()}};
    // A reference into reply.body, so the loop fills the reply in place.
    json& entries = reply.body["data"];
    for (const auto& [name, entry] : data->entries)
        entries[name] = {{"value", entry.value},
                         {"permission", entry.isPublic ? "public" : "private"},
                         {"updated", FormatTime(entry.updatedMs)}};
    return reply;
}

Result<Reply> GameService::UpdatePlayerData(const Call& call) {
    const Limits& limits = config_.limits;
    if (auto object = fields::RequireObject(call.body); !object) return object.error();
    auto data = call.body.find("data");
    if (data == call.body.end() || !data->is_object() || data->empty())
        return fields::Invalid("data", "must be an object of at least one key with a text value");
    if (data->size() > limits.maxKeysPerWrite)
        return TooLarge("TooManyKeys",
                        "write at most " + std::to_string(limits.maxKeysPerWrite) + " keys at once");
    auto permission = fields::Text(call.body, "permission", 16, false);
    if (!permission) return permission.error();
    if (!permission->empty() && permission.value() != "public" && permission.value() != "private")
        return fields::Invalid("permission", "must be \"public\" or \"private\"");
    // Left out, the permission is an empty text and counts as private; the one value covers every
    // key of this request.
    bool isPublic = permission.value() == "public";

    std::map<std::string, std::string> values;
    for (const auto& [name, value] : data->items()) {
        if (!IsDataKey(name))
            return BadRequest("KeyInvalid",
                              "\"" + name + "\" is not a valid key (1 to 64 of A-Z a-z 0-9 _ . -)");
        if (!value.is_string())
            return BadRequest("ValueInvalid", "the value of \"" + name + "\" must be text");
        // get_ref throws on another type, so the is_string check has to come first; the reference
        // avoids copying a text that may yet be refused.
        const std::string& text = value.get_ref<const std::string&>();
        // size() counts bytes, not characters: an accented letter in UTF-8 can count as 2.
        if (text.size() > limits.maxValueBytes)
            return TooLarge("ValueTooLarge", "the value of \"" + name + "\" has " +
                                                 std::to_string(text.size()) + " bytes; at most " +
                                                 std::to_string(limits.maxValueBytes) + " are allowed");
        values[name] = text;
    }
    // Totals per player go along as limits, because only the new keys are known here.
    auto version =
        storage_.UpdatePlayerData(call.player, values, isPublic, clock_.NowMs(),
                                  DataLimits{limits.maxKeysPerPlayer, limits.maxDataBytesPerPlayer});
    if (!version) return version.error();
    Reply reply;
    reply.body = {{"dataVersion", version.value()}};
    return reply;
}

}  // namespace korvex::backend
