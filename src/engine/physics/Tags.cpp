/*
 * Keeps one process-wide, ordered list of tag names, which starts as a copy of the built-in ones.
 * Lookups, additions and replacement all work on that same list, and resetting copies the built-in
 * names over it again.
 */
#include "engine/physics/Tags.h"

#include <algorithm>
#include <set>

namespace engine {

namespace {
std::vector<std::string>& List() {
    static std::vector<std::string> tags = Tags::BuiltIn();
    return tags;
}
}  // namespace

const std::vector<std::string>& Tags::BuiltIn() {
    static const std::vector<std::string> tags{"Untagged",   "Player",   "Hazard",   "Boost",
                                               "Air Trail",  "Magnet",   "WallJump", "Finish",
                                               "Checkpoint", "Creature", "Scenario"};
    return tags;
}

bool Tags::IsKnown(std::string_view tag) {
    const auto& tags = List();
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

// Refers to the live list, so later additions and replacements show through it and may invalidate
// its iterators.
const std::vector<std::string>& Tags::All() {
    return List();
}

bool Tags::Add(std::string_view tag) {
    if (tag.empty() || IsKnown(tag)) return false;
    List().emplace_back(tag);
    return true;
}

Result<void> Tags::SetAll(const std::vector<std::string>& tags, std::string_view source) {
    std::string where = (source.empty() ? std::string() : std::string(source) + ": ") + "tags";
    std::set<std::string, std::less<>> seen;
    for (size_t i = 0; i < tags.size(); ++i) {
        // Errors name the entry: the third one from source "game" reads "game: tags[2]".
        std::string at = where + "[" + std::to_string(i) + "]";
        if (tags[i].empty()) return Failure(at + ": a tag needs a name");
        if (!seen.insert(tags[i]).second) return Failure(at + ": tag \"" + tags[i] + "\" is listed twice");
    }
    if (!seen.contains(kUntagged))
        return Failure(where + ": \"Untagged\" must be listed (every object starts with it)");
    // Assigned only after every check has passed, so a failure leaves the old list whole.
    List() = tags;
    return {};
}

void Tags::ResetToDefaults() {
    List() = BuiltIn();
}

}  // namespace engine
