#pragma once

#include <concepts>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/content/Fields.h"
#include "engine/platform/Log.h"
#include "persistence/settings/ContentAddress.h"

namespace korvex {

/// One clip of the sound-effect library.
struct ClipData {
    bool enabled = true;
    /// Empty for an effect that is registered but has no sound yet.
    ClipAddress audioClip;
    /// Per-clip gain, multiplied with the caller's volume.
    float volume = 1;
    ENGINE_FIELDS(ClipData, enabled, audioClip, volume)
};

/// The key the editor proposes for a copy of an entry: the number at the end goes up by one
/// wherever that digit run appears in the key ("coin7" gives "coin8", "a1b1" gives "a2b2"), and
/// a key without one gets "_1".
std::string DuplicateKey(std::string_view key);

/// A designer-ordered list of key/value pairs, looked up by exact key. Content writes it as
///     [{"key": "jump", "value": ...}, ...]
/// A key given twice is a content error.
template <typename V>
class StringDict {
public:
    using ValueType = V;
    struct Entry {
        std::string key;
        V value;
    };

    const std::vector<Entry>& Entries() const { return entries_; }
    size_t Count() const { return entries_.size(); }
    bool ContainsKey(std::string_view key) const { return index_.find(key) != index_.end(); }
    /// Null when the key is absent.
    const V* Find(std::string_view key) const {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &entries_[it->second].value;
    }
    /// The value under `key`. Callers rely on complete content (validated at start-up); a key
    /// that is missing anyway is logged and reads as an empty value.
    const V& operator[](std::string_view key) const {
        if (const V* value = Find(key)) return *value;
        engine::Log::Error(origin_ + ": no entry with key \"" + std::string(key) + "\"");
        static const V empty{};
        return empty;
    }
    /// Where the dictionary was read, as messages show it.
    const std::string& Origin() const { return origin_; }

    /// Adds an entry; false (and no change) when the key is present.
    bool Add(std::string key, V value) {
        if (ContainsKey(key)) return false;
        index_.emplace(key, entries_.size());
        entries_.push_back({std::move(key), std::move(value)});
        return true;
    }

    /// Reads the content form; a repeated key is reported with the key `proposeKey` suggests.
    engine::Result<void> Read(const nlohmann::json& j, engine::ReadContext& ctx,
                              std::string (*proposeKey)(std::string_view));

private:
    std::vector<Entry> entries_;
    std::map<std::string, size_t, std::less<>> index_;
    std::string origin_;
};

/// Effect name to clip: the sound library.
class StringClipDict : public StringDict<ClipData> {
public:
    static std::string ProposeKey(std::string_view key) { return std::string(key) + "_clone"; }
};

/// Item id to image: skin icons and minis.
class StringSpriteDict : public StringDict<SpriteAddress> {
public:
    static std::string ProposeKey(std::string_view key) { return DuplicateKey(key); }
};

/// Item id to object template: trails.
class StringTemplateDict : public StringDict<TemplateAddress> {
public:
    static std::string ProposeKey(std::string_view key) { return DuplicateKey(key); }
};

/// Powerup id to store item ids: quick offers.
class StringStringArrayDict : public StringDict<std::vector<std::string>> {
public:
    static std::string ProposeKey(std::string_view key) { return DuplicateKey(key); }
};

template <typename D>
concept StringDictionary = std::derived_from<D, StringDict<typename D::ValueType>> &&
    requires(std::string_view key) {
    { D::ProposeKey(key) } -> std::same_as<std::string>;
};

}  // namespace korvex

namespace engine {

template <korvex::StringDictionary D>
struct FieldCodec<D> : PlainCopy<D> {
    static Result<void> Read(const nlohmann::json& j, D& out, ReadContext& ctx) {
        return out.Read(j, ctx, &D::ProposeKey);
    }
};

}  // namespace engine
