#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/content/Content.h"
#include "engine/content/Fields.h"
#include "engine/content/ObjectTemplate.h"

namespace engine {
class Scene;
}

namespace engine::detail {

/// Builds detached object trees from content entries. References are queued while building
/// and bound by ResolveRefs once the whole tree stands, so they may point forward.
class TreeBuilder final : public RefResolver {
public:
    explicit TreeBuilder(std::string file) : file_(std::move(file)) {}

    /// Ref paths are relative to this object (a template's root).
    void AnchorAt(GameObject* root) { anchor_ = root; }
    /// Ref paths start with the name of one of these (a scene's roots).
    void AddSceneRoot(GameObject* root) { sceneRoots_.push_back(root); }

    /// A plain object or a template instance; `label` names the entry while it has no name yet.
    Result<std::shared_ptr<GameObject>> Build(const nlohmann::json& entry, const std::string& parentPath,
                                              const std::string& label);
    Result<void> ApplyOverrides(GameObject& instance, const nlohmann::json& overrides,
                                const std::string& instancePath);
    Result<void> ResolveRefs();

    void Defer(const ReadContext& at, std::string path, Bind bind) override;

private:
    struct Pending {
        std::string location;
        GameObject* holder;
        std::string path;
        Bind bind;
    };
    Result<std::shared_ptr<GameObject>> BuildPlain(const nlohmann::json& entry, const std::string& parentPath,
                                                   const std::string& label);
    Result<std::shared_ptr<GameObject>> BuildInstance(const nlohmann::json& entry,
                                                      const std::string& parentPath,
                                                      const std::string& label);
    Result<void> ReadCommonKey(GameObject& object, const std::string& key, const nlohmann::json& value,
                               ReadContext& ctx, bool& handled);
    Result<void> ReadComponent(GameObject& object, const nlohmann::json& entry, ReadContext& ctx);
    Result<void> ReadComponentFields(Component& component, const ComponentType& type,
                                     const nlohmann::json& entry, ReadContext& ctx);
    GameObject* FindPath(std::string_view path, GameObject* holder) const;

    std::string file_;
    GameObject* anchor_ = nullptr;
    std::vector<GameObject*> sceneRoots_;
    std::vector<Pending> pending_;
};

/// Parses a template file into its prototype.
Result<std::unique_ptr<ObjectTemplate>> BuildTemplate(const Content::File& file,
                                                      const nlohmann::json& document);

}  // namespace engine::detail
