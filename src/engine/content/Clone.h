#pragma once

#include <memory>

#include "engine/content/Result.h"
#include "engine/core/GameObject.h"

namespace engine {

/// Copies a live object tree under `parent` (a root of the active scene when null): names,
/// tags, layers, active flags, local poses, and each component with its registered fields.
/// Refs into the copied tree point at the copies; refs elsewhere keep their target. State
/// outside designer fields is not copied. Fails when a component's type is not registered.
Result<GameObject*> Clone(const GameObject& original, GameObject* parent = nullptr);

/// The same copy, detached: in no scene, nothing run yet.
Result<std::shared_ptr<GameObject>> CloneDetached(const GameObject& original);

namespace detail {
/// Attaches a finished detached tree under `parent` or to the active scene, running its hooks.
Result<GameObject*> AttachInstance(std::shared_ptr<GameObject> object, GameObject* parent);
}  // namespace detail

}  // namespace engine
