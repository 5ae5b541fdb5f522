// korvex-rec: looks into run recordings.
//   korvex-rec info FILE                         samples, duration, events, hook share
//   korvex-rec decode FILE                       the samples as a JSON array
//   korvex-rec encode JSON                       a JSON array of samples as Base64 text
//   korvex-rec plot FILE --level L --out PNG     the course with the run drawn over it
// FILE holds a recording as Base64 text (the backend's form) or as raw bytes (shipped runs);
// which one is told from its content. Exit 2 with a one-line reason on bad input.
#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ToolSupport.h"
#include "competitors/RecordingCodec.h"
#include "competitors/RecordingJson.h"
#include "competitors/RecordingPlot.h"
#include "engine/content/Content.h"
#include "engine/platform/Log.h"
#include "engine/render/ImageFile.h"
#include "engine/render/ImageRenderer.h"
#include "levelplay/LevelPlayRegistration.h"

namespace {

using korvex::MPRecord;
namespace recording = korvex::recording;
using nlohmann::ordered_json;

// Gives every failure the same tool name; the commands return its result straight from main as the
// exit code.
int Fail(const std::string& why) {
    return korvex::tools::Fail("korvex-rec", why);
}

// Text of the largest allowed size is the biggest input any command takes.
engine::Result<std::string> ReadFile(const std::string& path) {
    return korvex::tools::ReadRecordingSizedFile(path, "\"" + path + "\"");
}

// Tells the two forms apart: a single byte outside the Base64 alphabet, a space or an inner line
// break included, makes the whole content raw. Empty content counts as raw too. The cast matters
// because std::isalnum is undefined for the negative values a plain char can hold.
bool LooksLikeText(std::string_view data) {
    if (data.empty()) return false;
    for (char c : data)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '/' && c != '=') return false;
    return true;
}

// A recording in decoded form, plus what Info reports about its source: whether it came as text,
// and its size in the binary form.
struct Loaded {
    std::vector<MPRecord> samples;
    bool text = false;
    size_t bytes = 0;
};

// Shared way in for info, decode and plot. Samples come back in the order the file holds them;
// callers that need them cleaned call CleanOrder themselves.
engine::Result<Loaded> ReadRecording(const std::string& path) {
    auto data = ReadFile(path);
    if (!data) return engine::Failure(data.error());
    // A view into data, so data has to outlive it. Line ends are cut first because a text file
    // usually closes with one, and that byte alone would make LooksLikeText answer raw.
    const std::string_view content = korvex::tools::WithoutTrailingLineEnds(data.value());
    Loaded loaded;
    loaded.text = LooksLikeText(content);
    // The raw branch takes the untrimmed bytes: in binary data a final 0x0A may belong to a
    // sample, and cutting it would damage the recording.
    auto samples = loaded.text
                       ? recording::DecodeText(content)
                       : recording::Decode(std::span(reinterpret_cast<const uint8_t*>(data.value().data()),
                                                     data.value().size()));
    // The decoders see only bytes, so the path is added here; a read error above passes through as
    // it is.
    if (!samples) return engine::Failure(path + ": " + samples.error());
    loaded.samples = std::move(samples.value());
    // Measured by encoding the samples again, not from the file size, so a Base64 file is not
    // reported at its longer text length.
    loaded.bytes = recording::Encode(loaded.samples).size();
    return loaded;
}

int Info(const std::string& file) {
    auto loaded = ReadRecording(file);
    if (!loaded) return Fail(loaded.error());
    const std::vector<MPRecord>& s = loaded.value().samples;
    size_t events = 0, hooked = 0, boosts = 0;
    for (const MPRecord& r : s) {
        events += r.IsEvent();
        hooked += r.hook;
        boosts += r.mapBoost;
    }
    // CleanOrder works in place, so it gets a copy: the other figures describe the recording as
    // stored, and the difference in size gives droppedByOrder.
    std::vector<MPRecord> cleaned = s;
    recording::CleanOrder(cleaned);
    ordered_json out;
    out["form"] = loaded.value().text ? "base64" : "raw";
    out["bytes"] = loaded.value().bytes;
    out["samples"] = s.size();
    // Time of the last stored sample, not last minus first; a run starting at 0.5 and ending at
    // 30.5 gives 30.5. Without samples it is 0, while firstTime is null.
    out["duration"] = s.empty() ? ordered_json(0) : recording::ShortestNumber(s.back().time);
    out["firstTime"] = s.empty() ? ordered_json(nullptr) : recording::ShortestNumber(s.front().time);
    out["droppedByOrder"] = s.size() - cleaned.size();
    // Lap events in a race with laps, key pickups without: the recording does not say which.
    out["lapOrKeyEvents"] = events;
    out["mapBoosts"] = boosts;
    // Share of samples, not of time, rounded to three decimals: 1 hooked of 3 gives round(333.33)
    // / 1000 = 0.333. The empty case is split off to avoid dividing by zero.
    out["hookShare"] =
        s.empty() ? 0.0
                  : std::round(1000.0 * static_cast<double>(hooked) / static_cast<double>(s.size())) / 1000.0;
    std::cout << out.dump(2) << '\n';
    return 0;
}

// Prints the samples uncleaned, so any that are out of order stay visible in the JSON.
int DecodeCommand(const std::string& file) {
    auto loaded = ReadRecording(file);
    if (!loaded) return Fail(loaded.error());
    const std::string out = recording::SamplesToJson(loaded.value().samples);
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

int EncodeCommand(const std::string& file) {
    auto text = ReadFile(file);
    if (!text) return Fail(text.error());
    auto samples = recording::SamplesFromJson(text.value(), file);
    if (!samples) return Fail(samples.error());
    // The closing line end does no harm when the output is saved and read back, since
    // ReadRecording trims it before decoding.
    std::cout << recording::EncodeText(samples.value()) << '\n';
    return 0;
}

int PlotCommand(const std::string& file, const std::string& level, const std::string& png, int width) {
    auto loaded = ReadRecording(file);
    if (!loaded) return Fail(loaded.error());
    std::vector<MPRecord> samples = std::move(loaded.value().samples);
    // Unlike info and decode, the plot draws only what CleanOrder keeps.
    recording::CleanOrder(samples);
    // Has to come before PlotRecording, which works on a level. Reading the recording first means
    // a bad file fails without this setup.
    if (auto init = korvex::InitLevelPlayModules(); !init) return Fail(init.error());
    auto image = korvex::PlotRecording(samples, level, engine::CreateImageRenderer, width);
    if (!image) return Fail(image.error());
    if (auto written = engine::WritePng(image.value(), png); !written) return Fail(written.error());
    std::cout << "plot written to " << png << '\n';
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Looks into Korvex run recordings"};
    // Exactly one subcommand must be given, which lets all of them share the variable file and
    // lets the last return below stand for plot without a test.
    app.require_subcommand(1);
    std::string file, level, png, contentDir;
    int width = 1600;
    app.add_option("--content", contentDir, "Content root folder")->check(CLI::ExistingDirectory);
    auto* info = app.add_subcommand("info", "Samples, duration, events and hook share");
    info->add_option("FILE", file, "Recording (Base64 text or raw bytes)")->required();
    auto* decode = app.add_subcommand("decode", "The samples as JSON");
    decode->add_option("FILE", file, "Recording (Base64 text or raw bytes)")->required();
    auto* encode = app.add_subcommand("encode", "A JSON array of samples as Base64 text");
    encode->add_option("JSON", file, "JSON file")->required();
    auto* plot = app.add_subcommand("plot", "The course with the run drawn over it, coloured by speed");
    plot->add_option("FILE", file, "Recording (Base64 text or raw bytes)")->required();
    plot->add_option("--level", level, "Level scene path or level id")->required();
    plot->add_option("--out", png, "PNG file to write")->required();
    plot->add_option("--width", width, "Width in pixels");
    if (auto stop = korvex::tools::ParseCommandLine(app, argc, argv, "korvex-rec")) return *stop;
    // Logging is switched off before any engine work, so a command leaves no log file and stderr
    // stays free of log lines.
    engine::Log::SetFileEnabled(false);
    engine::Log::SetStderrEnabled(false);
    // The root must be set before PlotCommand sets up the modules and opens the level; without
    // --content the engine's own default stays.
    if (!contentDir.empty()) engine::Content::SetRoot(contentDir);

    if (*info) return Info(file);
    if (*decode) return DecodeCommand(file);
    if (*encode) return EncodeCommand(file);
    return PlotCommand(file, level, png, width);
}
