/*
 * Checks a web address and hands it to the desktop's browser through xdg-open. OpenExternalLink
 * tests every link with IsOpenableLink first, then uses the replacement opener if one is set, or
 * else SystemOpen.
 */
#include "engine/platform/ExternalLink.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <thread>

#include "engine/platform/Log.h"

extern char** environ;

namespace engine {

namespace {

std::function<bool(const std::string&)>& Opener() {
    static std::function<bool(const std::string&)> opener;
    return opener;
}

bool SystemOpen(const std::string& url) {
    // argv, not a command line: the address is one argument whatever it holds.
    const char* argv[] = {"xdg-open", url.c_str(), nullptr};
    pid_t pid = 0;
    // Returns an error number rather than setting errno; 0 means the process started, not that a
    // page opened.
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
        return false;
    // Reaped off the main thread: some desktops keep xdg-open until the browser closes.
    std::thread([pid] {
        int status = 0;
        // Without this wait the finished child would stay as a zombie until the program ends.
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

// Only `text` is lowered, so `prefix` must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

}  // namespace

bool IsOpenableLink(std::string_view url) {
    size_t rest = 0;
    if (StartsWithNoCase(url, "https://"))
        rest = 8;
    else if (StartsWithNoCase(url, "http://"))
        rest = 7;
    else
        return false;
    // The cast keeps bytes from 0x80 up, as in UTF-8, from comparing as negative and being
    // refused.
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
    const size_t hostEnd = url.find_first_of("/?#", rest);
    const std::string_view host =
        url.substr(rest, hostEnd == std::string_view::npos ? url.npos : hostEnd - rest);
    return !host.empty() && host.front() != '@' && host.front() != ':';
}

bool OpenExternalLink(std::string_view url) {
    if (!IsOpenableLink(url)) {
        Log::Warning("Link refused: \"" + std::string(url.substr(0, 200)) + "\"");
        return false;
    }
    // An owned copy, because a string_view need not end in the null that c_str() promises.
    const std::string link(url);
    const bool opened = Opener() ? Opener()(link) : SystemOpen(link);
    if (!opened) Log::Warning("Could not open the link " + link);
    return opened;
}

void SetLinkOpener(std::function<bool(const std::string& url)> opener) {
    Opener() = std::move(opener);
}

}  // namespace engine
