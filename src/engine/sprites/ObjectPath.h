#pragma once

#include <string>

namespace engine {

class GameObject;

/// "Runner/Animation/Hat": how sprite and figure warnings name the object they are about.
std::string ObjectPath(const GameObject& object);

}  // namespace engine
