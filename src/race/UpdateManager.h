#pragma once

#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace korvex {

class Stickman;

/// Steps every runner from one place in a fixed order: the physics step of each, then its
/// frame step, then its status step once the frame's updates are done. Runners never step
/// themselves.
class UpdateManager : public engine::Component {
public:
    static engine::Ref<UpdateManager>& ST();

    /// The runners found in the scene before the first frame, in scene order; runners made
    /// later are not stepped.
    std::vector<engine::Ref<Stickman>> refStickman;

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnPhysicsStep() override;
    void OnFrame() override;
    void OnLateFrame() override;

private:
    // Kept per engine (engine::EngineState): two races never share it.
    struct Statics;
};

}  // namespace korvex
