#pragma once

#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace korvex {

class HookPoint;

/// The scene's registry of hook points. Points register themselves before their first frame and
/// leave when destroyed; the first one registered wins when several are in range. While it lives
/// it answers the bots' and the watched ghost's hook questions too.
class HookController : public engine::Component {
public:
    static engine::Ref<HookController>& ST();

    /// In registration order.
    std::vector<engine::Ref<HookPoint>> hookPoints;

    void RegisterHook(HookPoint& hook);
    void UnregisterHook(HookPoint& hook);
    /// The first registered point whose entry sector holds `pos` and that a runner facing
    /// `facing` (its sign) may throw at; null when there is none.
    HookPoint* GetHookInRange(engine::Vec2 pos, float facing) const;

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    // Kept per engine (engine::EngineState): two races never share it.
    struct Statics;
};

}  // namespace korvex
