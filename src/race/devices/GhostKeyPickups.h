#pragma once

namespace engine {
class Component;
}

namespace korvex {

/// Ghosts replay their key pickups on whichever key device the course has: the key's look
/// advances and a dispenser shoots a robot key after the ghost, and nothing opens. The key and
/// the dispenser each serve this while they live; it ends with the last of them.
void ServeGhostKeyPickups(engine::Component& device);

}  // namespace korvex
