#include "levelplay/LevelPlayRegistration.h"

#include "engine/content/ComponentRegistry.h"

namespace korvex {

void RegisterLevelPlayComponents(engine::ComponentRegistry& registry) {
    (void)registry;
}

}  // namespace korvex
