/*
 * Builds the starting bindings, where the keys listed for a button or an axis side are
 * alternatives and one is enough.
 */
#include "engine/input/InputMap.h"

namespace engine {

InputMap InputMap::Default() {
    InputMap map;
    map.axes["Horizontal"] = Axis{{Key::Left, Key::A}, {Key::Right, Key::D}};
    map.buttons["Jump"] = {Key::Space, Key::Up, Key::W};
    map.buttons["Fire"] = {Key::J, Key::X};
    map.buttons["Grenade"] = {Key::K, Key::C};
    map.buttons["Cancel"] = {Key::Escape, Key::Back};
    return map;
}

}  // namespace engine
