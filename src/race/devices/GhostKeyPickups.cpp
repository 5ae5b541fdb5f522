#include "race/devices/GhostKeyPickups.h"

#include "competitors/GhostLinks.h"
#include "race/devices/Key.h"
#include "race/devices/KeyDispenser.h"

namespace korvex {

void LinkGhostKeyPickups() {
    GhostLinks::Get().takeKeyAsGhost = [](engine::Transform& taker) {
        if (Key* key = Key::ST().Get()) key->TakeKey(false);
        if (KeyDispenser* dispenser = KeyDispenser::Instance().Get()) dispenser->TakeKey(taker, false);
    };
}

void UnlinkGhostKeyPickupsWhenKeyless() {
    if (!Key::ST().Get() && !KeyDispenser::Instance().Get()) GhostLinks::Get().takeKeyAsGhost = nullptr;
}

}  // namespace korvex
