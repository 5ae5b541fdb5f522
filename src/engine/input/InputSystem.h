#pragma once

#include "engine/core/Engine.h"

namespace engine {

/// Where a window's events come from (the platform back end): each poll turns what arrived
/// since the last one into Input injections.
class InputSource {
public:
    virtual ~InputSource() = default;
    virtual void Poll() = 0;
};

struct InputSystemDef {
    /// Polled at the start of each frame; null for runs driven by injection alone (headless
    /// runs, tests). @warning It must outlive the system.
    InputSource* source = nullptr;
};

/// Steps Input at the start of each frame. Add it before the other systems so they all see
/// this frame's input.
class InputSystem : public System {
public:
    explicit InputSystem(InputSystemDef def = {});

    void BeginFrame() override;

private:
    InputSystemDef def_;
};

}  // namespace engine
