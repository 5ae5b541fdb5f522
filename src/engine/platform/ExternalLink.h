#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace engine {

/// Whether `url` may be handed to the system browser: an absolute http or https address with a
/// host and no spaces or control characters. Links come from content and from the server, so
/// anything else (files, other schemes, option-looking text) is refused.
bool IsOpenableLink(std::string_view url);

/// Opens an openable link in the system browser, without a shell; false (logged) when the
/// link is refused or the browser could not be started.
bool OpenExternalLink(std::string_view url);

/// Replaces the browser launcher (tests); an empty function restores the system one.
void SetLinkOpener(std::function<bool(const std::string& url)> opener);

}  // namespace engine
