#pragma once

#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

namespace korvex {

/// Idle instances of object templates, handed out and taken back by template index. Not used by
/// the race.
class MultiPool : public engine::Component {
public:
    static engine::Ref<MultiPool>& ST();

    std::vector<engine::ObjectTemplateRef> pooledTemplates;
    ENGINE_FIELDS(MultiPool, pooledTemplates)

    /// One list of idle objects per template.
    std::vector<std::vector<engine::Ref<engine::GameObject>>> objectPools;

    /// The most recently returned object of template `id`, switched on, else a new one under the
    /// pool; null for an unknown id or a template that cannot be made.
    engine::GameObject* GetObject(int id);
    void ReturnObject(int id, engine::GameObject& object);

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    // Kept per engine (engine::EngineState): two races never share it.
    struct Statics;
};

}  // namespace korvex
