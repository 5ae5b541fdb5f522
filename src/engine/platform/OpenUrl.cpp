#include "engine/platform/OpenUrl.h"

#include <spawn.h>
#include <sys/wait.h>

#include "engine/platform/Log.h"

extern char** environ;

namespace engine {

bool OpenUrl(const std::string& url) {
    std::string program = "xdg-open";
    char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t child = 0;
    if (::posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
        Log::Warning("Could not open " + url + ": no xdg-open");
        return false;
    }
    // The opener forks the browser and exits; reaping it here keeps no zombie behind.
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace engine
