/*
 * Drains SDL events into Input before stepping it with NewFrame, so whatever was polled is already
 * injected at that step.
 */
#include "engine/input/InputSystem.h"

#include "engine/input/Input.h"
#include "engine/input/SdlInput.h"

namespace engine {

InputSystem::InputSystem(InputSystemDef def) : def_(def), sdl_(std::make_unique<SdlInput>()) {}

InputSystem::~InputSystem() = default;

void InputSystem::BeginFrame() {
    if (def_.pollSdl && SdlInput::Available()) sdl_->Poll();
    Input::NewFrame();
}

}  // namespace engine
