#pragma once

namespace engine {

class ComponentRegistry;

/// Makes the world renderers nameable from content: "SpriteRenderer", "ShapeRenderer",
/// "SpriteResolver", "SpriteLibraryHolder" and "StickFigure". Call once at start-up.
void RegisterSpriteComponents(ComponentRegistry& registry);

}  // namespace engine
