#pragma once

#include <string>

namespace engine {

/// Hands an address to the desktop's opener (xdg-open) without a shell in between, so nothing in
/// the address is ever run as a command. False (logged) when no opener could be started.
bool OpenUrl(const std::string& url);

}  // namespace engine
