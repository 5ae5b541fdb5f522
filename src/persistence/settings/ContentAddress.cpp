/*
 * Two text helpers without shared state: one checks the shape of a level scene path without
 * touching the disk, the other strips a substring.
 */
#include "persistence/settings/ContentAddress.h"

namespace korvex {

bool IsLevelScenePath(std::string_view path) {
    if (!path.ends_with(kSceneExtension)) return false;
    size_t components = 0;
    size_t start = 0;
    while (true) {
        size_t slash = path.find('/', start);
        std::string_view part = path.substr(start, slash == std::string_view::npos ? slash : slash - start);
        // Catches a leading, trailing or doubled slash.
        if (part.empty()) return false;
        ++components;
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    // The file part must be more than the bare extension.
    return components >= 2 && path.substr(path.rfind('/') + 1) != kSceneExtension;
}

std::string RemoveAll(std::string_view text, std::string_view what) {
    // An empty match would never move start on, so the loop below would not end.
    if (what.empty()) return std::string(text);
    std::string out;
    out.reserve(text.size());
    size_t start = 0;
    for (size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, start)) {
        out.append(text.substr(start, at - start));
        // Text joined by a removal is not searched again: "aabb" without "ab" gives "ab".
        start = at + what.size();
    }
    out.append(text.substr(start));
    return out;
}

}  // namespace korvex
