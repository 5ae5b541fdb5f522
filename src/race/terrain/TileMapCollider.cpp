/*
 * Traces the colliding cells of a tile map into closed loops and gives each loop a chain collider
 * on a child object. The check runs at start and on each physics step, but stops early while the
 * map's revision is unchanged.
 */
#include "race/terrain/TileMapCollider.h"

#include "engine/physics/ChainCollider.h"
#include "engine/physics/Layers.h"
#include "race/terrain/TileOutline.h"

namespace korvex {

using VelmorLib::Utils::ColliderType;

TileMap* TileMapCollider::Map() const {
    return tileMap ? tileMap.Get() : GetComponent<TileMap>();
}

void TileMapCollider::OnStart() {
    Refresh();
}

void TileMapCollider::OnPhysicsStep() {
    Refresh();
}

void TileMapCollider::Refresh() {
    TileMap* map = Map();
    if (!map) return;
    // The flag matters on the first run, when the map's revision may still equal the initial 0.
    if (built_ && builtRevision_ == map->revision()) return;
    std::vector<TileCell> solid;
    map->ForEachTile([&](TileCell cell, const std::string&) {
        const VelmorLib::Utils::TileData* data = map->GetTileData(cell);
        if (data && data->colliderType != ColliderType::None) solid.push_back(cell);
    });
    builtRevision_ = map->revision();
    built_ = true;
    auto loops = TileOutlines(solid, map->cellSize > 0 ? map->cellSize : 1);
    // A new revision that leaves the outlines the same doesn't touch the chains.
    if (loops == loops_) return;
    loops_ = std::move(loops);

    if (!holder_) {
        holder_ = &engine::GameObject::CreateIn("Collider", &gameObject());
        holder_->SetLayer(engine::Layers::kScenario);
        holder_->SetTag(gameObject().tag());
    }
    while (chains_.size() < loops_.size()) {
        auto* chain = holder_->AddComponent<engine::ChainCollider>();
        chain->SetFriction(friction);
        chains_.push_back(chain);
    }
    // Chains are reused and never removed: going from 5 loops to 3 disables the last two until
    // they are needed again.
    for (size_t i = 0; i < chains_.size(); ++i) {
        if (i < loops_.size()) {
            chains_[i]->SetPoints(loops_[i]);
            chains_[i]->SetEnabled(true);
        } else {
            chains_[i]->SetEnabled(false);
        }
    }
}

}  // namespace korvex
