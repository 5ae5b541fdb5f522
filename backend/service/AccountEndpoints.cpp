/*
 * Answers health and time calls, logs players in, and reads or changes names, profiles and title
 * data. Handlers with a body check it before touching storage, and an error from any step goes
 * straight back to the caller. Login and SetDisplayName write to storage first and then copy the
 * returned record into directory_, the memory from which GetPlayer and the leaderboard answers
 * take public ids and names.
 */
#include <mutex>

#include "backend/core/Secrets.h"
#include "backend/core/Text.h"
#include "backend/service/Fields.h"
#include "backend/service/GameService.h"

namespace korvex::backend {
namespace {

using nlohmann::json;

constexpr size_t kMaxCustomIdBytes = 128;
constexpr size_t kMaxKeysPerRead = 64;

// An absent time is sent as JSON null, so the field is in the answer either way.
json OptionalTime(const std::optional<int64_t>& ms) {
    return ms ? json(FormatTime(*ms)) : json(nullptr);
}

}  // namespace

Result<Reply> GameService::Health(const Call&) {
    Reply reply;
    reply.body = {{"status", "ok"}, {"time", FormatTime(clock_.NowMs())}};
    return reply;
}

Result<Reply> GameService::Login(const Call& call) {
    if (auto object = fields::RequireObject(call.body); !object) return object.error();
    auto customId = fields::Text(call.body, "customId", kMaxCustomIdBytes, true);
    if (!customId) return customId.error();
    if (customId->empty() || !IsValidUtf8(customId.value()) || !HasOnlyVisibleCharacters(customId.value()))
        return fields::Invalid("customId", "must be 1 to 128 bytes of text without control characters");
    auto create = fields::Boolean(call.body, "createAccount", true);
    if (!create) return create.error();

    int64_t now = clock_.NowMs();
    // 32 bytes give 43 Base64 characters, the length Authenticate insists on, so the two must
    // change together. Only the hash goes to storage and the cache; the ticket itself leaves in
    // this reply alone.
    std::string ticket = EncodeBase64Url(RandomBytes(32));
    // The last value is the same cutoff that PruneIfDue hands to storage for expired sessions.
    NewSession session{Sha256Hex(ticket), now + config_.sessionLifetimeMs, config_.maxSessionsPerPlayer,
                       now - kExpiredTicketMemoryMs};
    auto login = storage_.Login(customId.value(), create.value(), now, session);
    if (!login) return login.error();
    directory_.Put(login->player);
    {
        // Taken after storage has answered, so other requests don't wait on its write. The ended
        // sessions must leave the cache here: Authenticate doesn't ask storage about a cached
        // ticket and would go on accepting them.
        std::unique_lock lock(sessionsMutex_);
        for (const std::string& ended : login->endedSessions) sessions_.erase(ended);
        sessions_[session.ticketHash] = Session{login->player.key, session.expiresMs};
    }
    Reply reply;
    reply.body = {{"playerId", FormatHex64(login->player.publicId)},
                  {"ticket", ticket},
                  {"ticketExpires", FormatTime(session.expiresMs)},
                  {"newlyCreated", login->created},
                  {"lastLogin", OptionalTime(login->previousLoginMs)}};
    return reply;
}

Result<Reply> GameService::Time(const Call&) {
    Reply reply;
    reply.body = {{"time", FormatTime(clock_.NowMs())}};
    return reply;
}

Result<Reply> GameService::GetMe(const Call& call) {
    auto player = storage_.GetPlayer(call.player);
    if (!player) return player.error();
    // Authenticate looks at the session alone, so a player who is gone is first noticed here.
    if (!player.value()) return NotFound("PlayerNotFound", "the player of this ticket no longer exists");
    const PlayerRecord& record = *player.value();
    Reply reply;
    reply.body = {{"playerId", FormatHex64(record.publicId)},
                  {"displayName", record.displayName},
                  {"created", FormatTime(record.createdMs)},
                  {"lastLogin", OptionalTime(record.lastLoginMs)}};
    return reply;
}

Result<Reply> GameService::GetPlayer(const Call& call) {
    auto key = ResolvePlayer(call, call.path.at(0));
    if (!key) return key.error();
    // Asking for oneself, by id or as "me", gives the fuller profile from storage; anyone else is
    // answered from memory with just id and name.
    if (key.value() == call.player) return GetMe(call);
    auto entry = directory_.Get(key.value());
    if (!entry) return NotFound("PlayerNotFound", "there is no player " + call.path.at(0));
    Reply reply;
    reply.body = {{"playerId", FormatHex64(entry->publicId)}, {"displayName", entry->displayName}};
    return reply;
}

Result<Reply> GameService::SetDisplayName(const Call& call) {
    if (auto object = fields::RequireObject(call.body); !object) return object.error();
    auto raw = fields::Text(call.body, "displayName", 1024, true);
    if (!raw) return raw.error();
    DisplayNameCheck check = CheckDisplayName(raw.value());
    if (!check.error.empty()) return BadRequest("DisplayNameInvalid", check.error);
    // The checked form of the name is stored, not the raw text, and the reply repeats what storage
    // returned, so the client learns the name actually kept.
    auto player = storage_.SetDisplayName(call.player, check.name);
    if (!player) return player.error();
    directory_.Put(player.value());
    Reply reply;
    reply.body = {{"displayName", player->displayName}};
    return reply;
}

Result<Reply> GameService::GetTitleData(const Call& call) {
    auto keys = fields::KeysParameter(call.query, kMaxKeysPerRead);
    if (!keys) return keys.error();
    auto values = storage_.GetTitleData(keys.value());
    if (!values) return values.error();
    Reply reply;
    // Set to an empty object first, so a read that finds nothing answers {} and not null.
    reply.body = {{"data", json::object()}};
    for (const auto& [key, value] : values.value()) reply.body["data"][key] = value;
    return reply;
}

}  // namespace korvex::backend
