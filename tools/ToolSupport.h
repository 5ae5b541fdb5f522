#pragma once

// What the game's tools do alike beyond the command line: reading whole files.
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "CommandLine.h"
#include "competitors/RecordingCodec.h"
#include "engine/content/Result.h"

namespace korvex::tools {

/// The whole of the file at `path`; nothing when it cannot be opened or read.
inline std::optional<std::string> ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return text.str();
}

/// The file at `path`, refused unread when larger than any recording's Base64 text (and a line
/// end) can be, so an outsized file never fills memory. `name` is how errors call the file.
inline engine::Result<std::string> ReadRecordingSizedFile(const std::string& path, const std::string& name) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return engine::Failure("cannot read " + name);
    if (size > recording::kMaxTextBytes + 2)
        return engine::Failure(name + " is larger than any recording can be");
    auto text = ReadWholeFile(path);
    if (!text) return engine::Failure("cannot read " + name);
    return std::move(*text);
}

/// `text` without the line ends that editors and shells leave after it.
inline std::string_view WithoutTrailingLineEnds(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

}  // namespace korvex::tools
