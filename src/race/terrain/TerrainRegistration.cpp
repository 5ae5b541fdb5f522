/*
 * Registers the terrain components under fixed names with the registry the caller passes in, game
 * components and library ones alike.
 */
#include "race/terrain/TerrainRegistration.h"

#include "engine/content/ComponentRegistry.h"
#include "race/terrain/CourseView.h"
#include "race/terrain/CullingGroup.h"
#include "race/terrain/Parallax.h"
#include "race/terrain/SpriteShapeOpenCollider.h"
#include "race/terrain/TileMapCollider.h"
#include "race/terrain/TileMapRenderer.h"

namespace korvex {

void RegisterTerrainComponents(engine::ComponentRegistry& registry) {
    registry.Register<TileMapCollider>("TileMapCollider");
    registry.Register<TileMapRenderer>("TileMapRenderer");
    registry.Register<SpriteShapeOpenCollider>("SpriteShapeOpenCollider");
    registry.Register<CullingGroup>("CullingGroup");
    registry.Register<ParallaxElement>("ParallaxElement");
    registry.Register<BGParallax>("BGParallax");
    // Two classes are called ParallaxElement; this one carries a prefix so its name stays distinct
    // from the one registered above. The other library components have no namesake here and go
    // without.
    registry.Register<VelmorLib::Parallax::ParallaxElement>("VelmorLib.Parallax.ParallaxElement");
    registry.Register<VelmorLib::Parallax::ParallaxBackground>("ParallaxBackground");
    registry.Register<VelmorLib::UI::TiledBackground>("TiledBackground");
    registry.Register<CourseView>("CourseView");
}

}  // namespace korvex
