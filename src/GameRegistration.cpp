#include "GameRegistration.h"

namespace korvex {

void RegisterGameComponents(engine::ComponentRegistry& /*registry*/) {}

}  // namespace korvex
