/*
 * Keeps a level's free-form text values; both methods create an absent customData before the
 * lookup, so even a plain read leaves the level with an empty dictionary that is then saved.
 */
#include "persistence/save/LevelData.h"

namespace VelmorLib::Saving {

void LevelData::SetData(std::string_view key, std::string_view data) {
    if (!customData) customData.emplace();
    auto it = customData->find(key);
    if (it == customData->end()) {
        customData->emplace(std::string(key), std::string(data));
    } else {
        it->second = data;
    }
}

std::string LevelData::GetData(std::string_view key, std::string_view dft) {
    if (!customData) customData.emplace();
    auto it = customData->find(key);
    return it == customData->end() ? std::string(dft) : it->second;
}

}  // namespace VelmorLib::Saving
