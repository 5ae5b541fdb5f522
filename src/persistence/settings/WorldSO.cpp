/*
 * Builds a level's short name from its scene path by joining the last folder and the bare file
 * name.
 */
#include "persistence/settings/WorldSO.h"

namespace korvex {

std::string WorldSO::GetLevelName(int level) const {
    if (level < 0 || level >= LevelCount()) return {};
    const std::string& path = levels[static_cast<size_t>(level)];
    size_t last = path.rfind('/');
    std::string file = RemoveAll(last == std::string::npos ? path : path.substr(last + 1), kSceneExtension);
    if (last == std::string::npos) return file;
    // When the only slash is at index 0, last - 1 would wrap round and search the whole path
    // again.
    size_t before = last == 0 ? std::string::npos : path.rfind('/', last - 1);
    size_t folderStart = before == std::string::npos ? 0 : before + 1;
    return path.substr(folderStart, last - folderStart) + "/" + file;
}

}  // namespace korvex
