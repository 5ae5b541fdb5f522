/*
 * Polls the event source before stepping Input, so fresh injections count this frame.
 */
#include "engine/input/InputSystem.h"

#include "engine/input/Input.h"

namespace engine {

InputSystem::InputSystem(InputSystemDef def) : def_(def) {}

void InputSystem::BeginFrame() {
    if (def_.source) def_.source->Poll();
    Input::NewFrame();
}

}  // namespace engine
