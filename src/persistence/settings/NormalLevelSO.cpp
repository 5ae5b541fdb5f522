/*
 * Turns a level's type into its Portuguese label; without a default case, other values reach the
 * numeric fallback below.
 */
#include "persistence/settings/NormalLevelSO.h"

namespace korvex {

std::string NormalLevelSO::GetTypeDisplayName() const {
    switch (levelType) {
        case LevelType::Circuit:
            return "Circuito";
        case LevelType::Lap:
            return "Voltas";
        case LevelType::Key:
            return "Chave";
    }
    return std::to_string(static_cast<int>(levelType));
}

}  // namespace korvex
