#include "frontend/FrontendRegistration.h"

#include "engine/content/ComponentRegistry.h"

namespace korvex {

void RegisterFrontendComponents(engine::ComponentRegistry& registry) {
    (void)registry;
}

}  // namespace korvex
