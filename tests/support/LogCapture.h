#pragma once

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "engine/platform/Log.h"

namespace korvex::test {

/// Collects every log line while alive and keeps stderr quiet meanwhile (restoring it after).
class LogCapture {
public:
    struct Line {
        engine::LogLevel level;
        std::string text;
    };

    LogCapture() : stderrWas_(engine::Log::StderrEnabled()) {
        engine::Log::SetStderrEnabled(false);
        id_ = engine::Log::AddSink([this](engine::LogLevel level, std::string_view text) {
            std::lock_guard lock(mutex_);
            lines_.push_back({level, std::string(text)});
        });
    }
    ~LogCapture() {
        engine::Log::RemoveSink(id_);
        engine::Log::SetStderrEnabled(stderrWas_);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Line> Lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    std::vector<std::string> Texts(engine::LogLevel level) const {
        std::vector<std::string> texts;
        for (const Line& line : Lines())
            if (line.level == level) texts.push_back(line.text);
        return texts;
    }
    /// The error and warning lines, in order: compare with {} to see them all when a test fails.
    std::vector<std::string> Problems() const {
        std::vector<std::string> texts;
        for (const Line& line : Lines())
            if (line.level == engine::LogLevel::Error || line.level == engine::LogLevel::Warning)
                texts.push_back(line.text);
        return texts;
    }

private:
    mutable std::mutex mutex_;
    std::vector<Line> lines_;
    engine::Log::SinkId id_ = 0;
    bool stderrWas_;
};

}  // namespace korvex::test
