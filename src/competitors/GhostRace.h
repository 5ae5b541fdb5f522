#pragma once

#include <string>
#include <string_view>

#include "engine/content/Result.h"

namespace korvex {

class Game;
class MPDummy;
class MPRecorder;

/// The recorder of the live scene; one is added when the scene has none. Call it before the
/// scene's first frame so that it hears the race start (and links the race to its ghosts).
MPRecorder& EnsureRecorder();

/// Adds a ghost of the Base64 recording `text` to the loaded race, shown as `name`, dressed
/// from the race's player template. Fails, saying why, when the text is no playable recording.
engine::Result<MPDummy*> AddGhost(Game& game, std::string_view text, const std::string& name);

}  // namespace korvex
