#pragma once

namespace engine {
class ComponentRegistry;
}

namespace korvex {

/// Terrain colliders and drawing, open-shape colliders, culling groups, parallax and backgrounds.
void RegisterTerrainComponents(engine::ComponentRegistry& registry);

}  // namespace korvex
