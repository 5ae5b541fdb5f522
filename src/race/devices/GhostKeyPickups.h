#pragma once

namespace korvex {

/// Ghosts replay their key pickups on whichever key device the course has: the key's look
/// advances and a dispenser shoots a robot key after the ghost, and nothing opens. The key and
/// the dispenser link this as they come and unlink it when the last of them goes.
void LinkGhostKeyPickups();
void UnlinkGhostKeyPickupsWhenKeyless();

}  // namespace korvex
