#pragma once

#include <string>
#include <vector>

#include "engine/content/Result.h"

namespace engine {

/// Reports a fault of content found as it comes to life (a shape that cannot be built, a device
/// missing its part): logged as an error, unless a ContentErrorCollector is open, which keeps it
/// for whoever opened it to report once.
void ReportContentError(std::string message);

/// Gathers the content errors reported while it lives, so a load can fail with them (the game
/// and the tools open one around loading a level and its first frame). Collectors nest; the
/// innermost of the thread gathers what that thread's content reports.
class ContentErrorCollector {
public:
    ContentErrorCollector();
    ~ContentErrorCollector();
    ContentErrorCollector(const ContentErrorCollector&) = delete;
    ContentErrorCollector& operator=(const ContentErrorCollector&) = delete;

    const std::vector<std::string>& errors() const { return errors_; }
    /// Every error gathered, one per line, as a failure; success when there was none.
    Result<void> Outcome() const;

private:
    friend void ReportContentError(std::string message);
    ContentErrorCollector* outer_;
    std::vector<std::string> errors_;
};

}  // namespace engine
