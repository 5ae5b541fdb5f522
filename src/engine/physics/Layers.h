#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/content/Result.h"

namespace engine {

/// Collision layers by name and the matrix of which layer pairs collide. Process-wide: every
/// world filters with the same matrix, and a change reaches existing contacts at the next step.
/// A scene object's layer index (GameObject::layer) picks its row.
class Layers {
public:
    static constexpr int kMaxLayers = 32;

    // Built-in layers keep these indices whatever the settings add after them, so content that
    // stores indices stays valid.
    static constexpr int kDefault = 0;
    static constexpr int kScenario = 1;
    static constexpr int kPassthrough = 2;
    static constexpr int kRunner = 3;
    static constexpr int kTrigger = 4;
    static constexpr int kPickup = 5;
    static constexpr int kHook = 6;
    static constexpr int kUI = 7;
    static constexpr int kIgnoreRaycast = 8;
    static constexpr int kBuiltInCount = 9;

    /// The built-in names, in index order.
    static const std::vector<std::string>& BuiltInNames();

    /// Index of the named layer, or -1 when no layer has that name.
    static int NameToLayer(std::string_view name);
    /// Name of the layer, or an empty string for an unused or invalid index.
    static std::string_view LayerToName(int layer);
    /// Number of layers in use (indices 0..Count()-1).
    static int Count();
    /// Adds a layer after the last one (or finds it when it exists). Returns its index, or -1
    /// when all 32 are used or the name is empty. A new layer collides with every layer.
    static int Add(std::string_view name);

    /// Whether colliders on layers `a` and `b` touch; false for invalid indices.
    static bool Collides(int a, int b);
    /// Bit j is set when `layer` collides with layer j.
    static uint32_t CollisionMask(int layer);
    /// Makes the pair collide or not (both directions). Invalid indices are ignored.
    static void SetCollision(int a, int b, bool collide);
    /// Replaces the matrix: every pair collides except those listed. `ignored` is a list of
    /// [layerA, layerB] name pairs; "*" on either side stands for every layer. Nothing changes
    /// when an entry is wrong; the error names the entry, prefixed with `source`.
    static Result<void> LoadMatrix(const nlohmann::json& ignored, std::string_view source = {});
    /// The pairs that do not collide, in the form LoadMatrix reads (each pair once, a <= b).
    static nlohmann::json SaveMatrix();

    /// Replaces the layer names. The list must start with the built-in names in order and hold
    /// at most 32 distinct, non-empty names. The matrix rows of kept indices stay; added layers
    /// collide with everything.
    static Result<void> SetNames(const std::vector<std::string>& names, std::string_view source = {});

    /// Built-in names only, every pair colliding.
    static void ResetToDefaults();
    /// Changes whenever the matrix changes; worlds compare it to refilter their contacts.
    static uint64_t Version();
};

/// 32-bit masks of layers, as the queries take them.
struct LayerMask {
    /// Every layer.
    static constexpr uint32_t kAll = 0xFFFFFFFFu;
    /// Every layer but "Ignore Raycast": the default of the queries, which is what that layer is for.
    static constexpr uint32_t kDefaultQueries = kAll & ~(1u << Layers::kIgnoreRaycast);

    /// The mask of the named layers. An unknown name adds nothing (and is logged once).
    static uint32_t Of(std::initializer_list<std::string_view> names);
    /// The mask of one layer index; 0 for an invalid index.
    static constexpr uint32_t Layer(int layer) {
        return layer >= 0 && layer < Layers::kMaxLayers ? (1u << layer) : 0u;
    }
};

}  // namespace engine
