/*
 * Keeps public ids and display names in memory, in a vector indexed by storage key and a map from
 * public id back to that key. Put fills both under the exclusive lock; lookups share the lock. A
 * public id of 0 marks a slot in the vector that holds no player.
 */
#include "backend/service/PlayerDirectory.h"

#include <algorithm>
#include <mutex>

namespace korvex::backend {

void PlayerDirectory::Put(const PlayerRecord& player) {
    if (player.key <= 0) return;
    std::unique_lock lock(mutex_);
    size_t index = static_cast<size_t>(player.key);
    // Growing by half avoids a resize for each new player: with 100 slots, key 100 grows the
    // vector to 150, while key 500 grows it to 501.
    if (index >= byKey_.size()) byKey_.resize(std::max(index + 1, byKey_.size() * 3 / 2));
    Entry& entry = byKey_[index];
    // An unused slot has version -1 and public id 0, so a player's first record gets past this
    // check even with name version 0.
    if (entry.displayNameVersion >= player.displayNameVersion && entry.publicId == player.publicId) return;
    if (entry.publicId == 0) byPublicId_[player.publicId] = player.key;
    entry.publicId = player.publicId;
    entry.displayName = player.displayName;
    entry.displayNameVersion = player.displayNameVersion;
}

std::optional<PlayerKey> PlayerDirectory::Find(uint64_t publicId) const {
    std::shared_lock lock(mutex_);
    auto it = byPublicId_.find(publicId);
    if (it == byPublicId_.end()) return std::nullopt;
    return it->second;
}

std::optional<PlayerDirectory::Entry> PlayerDirectory::Get(PlayerKey player) const {
    std::shared_lock lock(mutex_);
    const Entry* entry = Lookup(player);
    if (!entry) return std::nullopt;
    return *entry;
}

size_t PlayerDirectory::size() const {
    std::shared_lock lock(mutex_);
    return byPublicId_.size();
}

// Takes no lock itself; callers hold it. The pointer is good only while they do, because Put may
// resize the vector and move the entries.
const PlayerDirectory::Entry* PlayerDirectory::Lookup(PlayerKey key) const {
    if (key <= 0 || static_cast<size_t>(key) >= byKey_.size()) return nullptr;
    const Entry& entry = byKey_[static_cast<size_t>(key)];
    return entry.publicId == 0 ? nullptr : &entry;
}

}  // namespace korvex::backend
