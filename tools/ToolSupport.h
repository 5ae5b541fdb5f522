#pragma once

// What every command-line tool does alike: one-line failures with exit code 2, the CLI11 parse,
// and reading whole files.
#include <CLI/CLI.hpp>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "competitors/RecordingCodec.h"
#include "engine/content/Result.h"

namespace korvex::tools {

/// Prints `why` on stderr as one line after "<tool>: ", so scripts can match it; returns 2,
/// the exit code for bad input.
inline int Fail(std::string_view tool, std::string why) {
    for (char& c : why)
        if (c == '\n' || c == '\r') c = ' ';
    std::cerr << tool << ": " << why << '\n';
    return 2;
}

/// Parses the command line; an exit code when the tool must stop here (help was asked for, or
/// the words were off).
inline std::optional<int> ParseCommandLine(CLI::App& app, int argc, char** argv, std::string_view tool) {
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return Fail(tool, e.what());
    }
    return std::nullopt;
}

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
