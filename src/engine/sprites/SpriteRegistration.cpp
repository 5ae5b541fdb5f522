/*
 * Ties the sprite component types and the stick figure to the names content uses for them.
 */
#include "engine/sprites/SpriteRegistration.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/figure/StickFigure.h"
#include "engine/sprites/ShapeRenderer.h"
#include "engine/sprites/SpriteLibraryHolder.h"
#include "engine/sprites/SpriteRenderer.h"
#include "engine/sprites/SpriteResolver.h"
#include "engine/sprites/SpriteShape.h"

namespace engine {

void RegisterSpriteComponents(ComponentRegistry& registry) {
    // Content refers to a component by this string, so a renamed class has to keep its old string
    // for existing content to resolve.
    registry.Register<SpriteRenderer>("SpriteRenderer");
    registry.Register<ShapeRenderer>("ShapeRenderer");
    registry.Register<SpriteShape>("SpriteShape");
    registry.Register<SpriteResolver>("SpriteResolver");
    registry.Register<SpriteLibraryHolder>("SpriteLibraryHolder");
    registry.Register<StickFigure>("StickFigure");
}

}  // namespace engine
