#pragma once

#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "support/EngineFixture.h"

namespace korvex::test {

/// An engine stepped by an InputSystem that never touches SDL, with Input reset around each test.
class InputFixture : public EngineFixture {
protected:
    InputFixture() : system_(engine::InputSystemDef{}) {
        engine::Input::Reset();
        engine().AddSystem(&system_);
    }
    void TearDown() override {
        engine().RemoveSystem(&system_);
        EngineFixture::TearDown();
    }
    ~InputFixture() override { engine::Input::Reset(); }

    void Frame() { engine().StepFrames(1); }

private:
    engine::InputSystem system_;
};

}  // namespace korvex::test
