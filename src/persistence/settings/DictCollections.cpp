/*
 * Fills string-keyed dictionaries from JSON lists and works out replacement names for keys that
 * clash. Reading checks each element's shape, then its key, then its value, and adds it to both
 * the ordered entries and the key index, which must stay in step. The first problem ends the read
 * with an error, leaving the entries accepted before it in place.
 */
#include "persistence/settings/DictCollections.h"

#include "engine/content/FieldCodecs.h"

namespace korvex {

namespace {

// Decimal text of the digit run plus one, however long the run: "09" gives "10", "999" gives
// "1000". Leading zeros go, as when the number is read and written again.
std::string NextNumber(std::string_view digits) {
    size_t first = digits.find_first_not_of('0');
    std::string number(first == std::string_view::npos ? std::string_view("0") : digits.substr(first));
    // Carries from the right: in "199" both nines become 0 and the 1 becomes 2, giving "200". Only
    // a run made up of nines leaves the loop and needs the extra leading 1.
    for (size_t i = number.size(); i-- > 0;) {
        if (number[i] != '9') {
            ++number[i];
            return number;
        }
        number[i] = '0';
    }
    return "1" + number;
}

}  // namespace

std::string DuplicateKey(std::string_view key) {
    size_t start = key.size();
    while (start > 0 && key[start - 1] >= '0' && key[start - 1] <= '9') --start;
    // Also covers the empty key, which gives "_1". Past this point the run has at least one digit,
    // so the search below always advances.
    if (start == key.size()) return std::string(key) + "_1";
    std::string_view run = key.substr(start);
    std::string next = NextNumber(run);
    std::string out;
    size_t from = 0;
    // Matches are plain text, even inside a longer number: "a12b2" has the run "2" and gives
    // "a13b3". The search runs over the original key, so inserted digits are not matched again.
    for (size_t at = key.find(run); at != std::string_view::npos; at = key.find(run, from)) {
        out.append(key.substr(from, at - from));
        out += next;
        from = at + run.size();
    }
    out.append(key.substr(from));
    return out;
}

// Read once here for the value types the game's dictionaries hold: the JSON reading stays out of
// every header that names a dictionary.
template <typename V>
engine::Result<void> StringDict<V>::Read(const nlohmann::json& j, engine::ReadContext& ctx,
                                         std::string (*proposeKey)(std::string_view)) {
    entries_.clear();
    index_.clear();
    origin_ = ctx.Location();
    if (!j.is_array())
        return ctx.Fail("expected a list of {\"key\": ..., \"value\": ...}, got " +
                        engine::detail::JsonDescription(j));
    for (size_t i = 0; i < j.size(); ++i) {
        engine::FieldScope element(ctx, i);
        const nlohmann::json& item = j[i];
        if (!item.is_object())
            return ctx.Fail("expected {\"key\": ..., \"value\": ...}, got " +
                            engine::detail::JsonDescription(item));
        for (auto& member : item.items())
            if (member.key() != "key" && member.key() != "value") {
                engine::FieldScope scope(ctx, member.key());
                return ctx.Fail("a dictionary entry has only \"key\" and \"value\"");
            }
        Entry entry;
        {
            engine::FieldScope scope(ctx, "key");
            auto it = item.find("key");
            if (it == item.end()) return ctx.Fail("missing");
            auto r = engine::FieldCodec<std::string>::Read(*it, entry.key, ctx);
            if (!r) return r;
            // Each earlier element added exactly one entry, so the stored index is also its
            // position in the JSON list.
            if (auto seen = index_.find(entry.key); seen != index_.end())
                return ctx.Fail("key \"" + entry.key + "\" is already used by entry [" +
                                std::to_string(seen->second) + "]; rename it, e.g. \"" +
                                proposeKey(entry.key) + "\"");
        }
        // The value may be left out; the entry then keeps the defaults of V, such as volume 1 for
        // a clip.
        if (auto it = item.find("value"); it != item.end()) {
            engine::FieldScope scope(ctx, "value");
            auto r = engine::FieldCodec<V>::Read(*it, entry.value, ctx);
            if (!r) return r;
        }
        Add(std::move(entry.key), std::move(entry.value));
    }
    return {};
}

// Read is defined only in this file, so a dictionary with another value type needs its own line
// here or it will not link.
template class StringDict<ClipData>;
template class StringDict<std::string>;  // sprite and template addresses
template class StringDict<std::vector<std::string>>;

}  // namespace korvex
