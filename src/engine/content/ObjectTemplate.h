#pragma once

#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/content/Fields.h"
#include "engine/content/Result.h"
#include "engine/core/GameObject.h"

namespace engine {

/// A parsed object template file ({"object": {...}}): a prototype tree that is never live
/// and never changes; instances are copies of it. Get one from Content::LoadTemplate.
class ObjectTemplate {
public:
    ObjectTemplate(std::string address, std::string file, std::shared_ptr<GameObject> prototype)
        : address_(std::move(address)), file_(std::move(file)), prototype_(std::move(prototype)) {}
    ObjectTemplate(const ObjectTemplate&) = delete;
    ObjectTemplate& operator=(const ObjectTemplate&) = delete;

    const std::string& address() const { return address_; }
    /// The file as shown in messages.
    const std::string& file() const { return file_; }
    const GameObject& prototype() const { return *prototype_; }

private:
    std::string address_;
    std::string file_;
    std::shared_ptr<GameObject> prototype_;
};

/// A new instance under `parent` (a root of the active scene when null). `overrides` has the
/// shape of a template instance's "overrides" in content: {"Child/Path": {"Type": {"field": v}}},
/// "" for the root. The whole tree is built, its fields and refs set, before it is attached,
/// so every OnCreate sees a finished instance.
Result<GameObject*> Instantiate(const ObjectTemplate& objectTemplate, GameObject* parent = nullptr,
                                const nlohmann::json* overrides = nullptr);
Result<GameObject*> Instantiate(const ObjectTemplateRef& objectTemplate, GameObject* parent = nullptr,
                                const nlohmann::json* overrides = nullptr);
/// An instance placed at a world position and rotation (degrees) before anything of it runs;
/// z keeps the template's depth.
Result<GameObject*> Instantiate(const ObjectTemplate& objectTemplate, Vec2 position, float rotation,
                                GameObject* parent = nullptr);
Result<GameObject*> Instantiate(const ObjectTemplateRef& objectTemplate, Vec2 position, float rotation,
                                GameObject* parent = nullptr);

}  // namespace engine
