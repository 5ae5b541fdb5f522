#pragma once

#include <cstdint>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "backend/storage/Storage.h"

namespace korvex::backend {

/// Every player's public id and display name in memory, for leaderboard entries and for
/// turning the public ids clients send into storage keys.
class PlayerDirectory {
public:
    struct Entry {
        uint64_t publicId = 0;
        std::string displayName;
        int64_t displayNameVersion = -1;
    };

    /// Adds the player or applies a newer display name; an older one is ignored, so writers
    /// finishing out of order leave the latest name.
    void Put(const PlayerRecord& player);
    std::optional<PlayerKey> Find(uint64_t publicId) const;
    std::optional<Entry> Get(PlayerKey player) const;
    size_t size() const;

    /// Calls read(key → entry lookup) under one shared lock, for building many entries at once.
    template <typename Read>
    void ReadMany(Read&& read) const {
        std::shared_lock lock(mutex_);
        read([this](PlayerKey key) -> const Entry* { return Lookup(key); });
    }

private:
    const Entry* Lookup(PlayerKey key) const;

    mutable std::shared_mutex mutex_;
    /// Storage keys are dense row numbers, so a vector indexes them.
    std::vector<Entry> byKey_;
    std::unordered_map<uint64_t, PlayerKey> byPublicId_;
};

}  // namespace korvex::backend
