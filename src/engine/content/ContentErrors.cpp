#include "engine/content/ContentErrors.h"

#include "engine/platform/Log.h"

namespace engine {

namespace {
// Per thread: content comes to life on its engine's thread, and engines on other threads gather
// their own.
thread_local ContentErrorCollector* g_open = nullptr;
}  // namespace

ContentErrorCollector::ContentErrorCollector() : outer_(g_open) {
    g_open = this;
}

ContentErrorCollector::~ContentErrorCollector() {
    g_open = outer_;
}

Result<void> ContentErrorCollector::Outcome() const {
    if (errors_.empty()) return {};
    std::string text;
    for (const std::string& e : errors_) {
        if (!text.empty()) text += '\n';
        text += e;
    }
    return Failure(text);
}

void ReportContentError(std::string message) {
    if (g_open) {
        g_open->errors_.push_back(std::move(message));
        return;
    }
    Log::Error(message);
}

}  // namespace engine
