/*
 * Serves the takeKeyAsGhost channel by looking up the key and the dispenser at call time and
 * passing false, so a replayed pickup fires neither onKeyTaken list.
 */
#include "race/devices/GhostKeyPickups.h"

#include "engine/core/Component.h"
#include "race/RaceChannels.h"
#include "race/devices/Key.h"
#include "race/devices/KeyDispenser.h"

namespace korvex {

void ServeGhostKeyPickups(engine::Component& device) {
    RaceChannels::Get().takeKeyAsGhost.Provide(device, [](engine::Component&, engine::Transform& taker) {
        if (Key* key = Key::ST().Get()) key->TakeKey(false);
        if (KeyDispenser* dispenser = KeyDispenser::Instance().Get()) dispenser->TakeKey(taker, false);
    });
}

}  // namespace korvex
