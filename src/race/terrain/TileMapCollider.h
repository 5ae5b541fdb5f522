#pragma once

#include <cstdint>
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "race/TileMap.h"

namespace engine {
class ChainCollider;
}

namespace korvex {

/// Solid ground for the terrain cells of a tile map: the cells that collide (`Grid`, and `Sprite`,
/// which fills its cell here) merged into closed chain loops on a child "Collider" on the layer
/// "Scenario", carrying the map object's tag. One box per cell would let runners catch on the
/// seams between them. Follows changes to the map; assumes the map's object is not scaled.
class TileMapCollider : public engine::Component {
public:
    /// The map; its own object's when empty.
    engine::Ref<TileMap> tileMap;
    float friction = 0.4f;
    ENGINE_FIELDS(TileMapCollider, tileMap, friction)

    /// The loops in use, in the map's local units.
    std::vector<std::vector<engine::Vec2>> Loops() const { return loops_; }
    /// Rebuilds the loops now, if the map changed.
    void Refresh();

protected:
    void OnStart() override;
    void OnPhysicsStep() override;

private:
    TileMap* Map() const;

    engine::GameObject* holder_ = nullptr;
    std::vector<engine::ChainCollider*> chains_;
    std::vector<std::vector<engine::Vec2>> loops_;
    uint64_t builtRevision_ = 0;
    bool built_ = false;
};

}  // namespace korvex
