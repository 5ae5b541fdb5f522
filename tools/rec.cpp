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
#include "competitors/RecordingPlot.h"
#include "engine/content/Content.h"
#include "engine/content/JsonText.h"
#include "engine/platform/Log.h"
#include "engine/render/ImageFile.h"
#include "engine/render/ImageRenderer.h"
#include "hud/LevelModules.h"

namespace {

using korvex::MPRecord;
namespace recording = korvex::recording;
using nlohmann::ordered_json;

int Fail(const std::string& why) {
    return korvex::tools::Fail("korvex-rec", why);
}

// Text of the largest allowed size is the biggest input any command takes.
engine::Result<std::string> ReadFile(const std::string& path) {
    return korvex::tools::ReadRecordingSizedFile(path, "\"" + path + "\"");
}

bool LooksLikeText(std::string_view data) {
    if (data.empty()) return false;
    for (char c : data)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '/' && c != '=') return false;
    return true;
}

struct Loaded {
    std::vector<MPRecord> samples;
    bool text = false;
    size_t bytes = 0;
};

engine::Result<Loaded> ReadRecording(const std::string& path) {
    auto data = ReadFile(path);
    if (!data) return engine::Failure(data.error());
    const std::string_view content = korvex::tools::WithoutTrailingLineEnds(data.value());
    Loaded loaded;
    loaded.text = LooksLikeText(content);
    auto samples = loaded.text
                       ? recording::DecodeText(content)
                       : recording::Decode(std::span(reinterpret_cast<const uint8_t*>(data.value().data()),
                                                     data.value().size()));
    if (!samples) return engine::Failure(path + ": " + samples.error());
    loaded.samples = std::move(samples.value());
    loaded.bytes = recording::Encode(loaded.samples).size();
    return loaded;
}

// Floats printed as the shortest text that reads back to the same float.
ordered_json Number(float v) {
    char buffer[32];
    for (int precision = 6; precision <= 9; ++precision) {
        std::snprintf(buffer, sizeof buffer, "%.*g", precision, static_cast<double>(v));
        if (std::strtof(buffer, nullptr) == v) break;
    }
    return ordered_json::parse(buffer);
}

// clang-format off
#define KORVEX_REC_FLAGS(X) \
    X(facingLeft) X(trail) X(hook) X(grounded) X(tyro) X(wall) X(jump) X(mapBoost) \
    X(boosting) X(invulnerable) X(dizzy)
// clang-format on

ordered_json ToJson(const MPRecord& r) {
    ordered_json j;
    j["time"] = Number(r.time);
    j["position"] = {Number(r.position.x), Number(r.position.y)};
    if (r.hook) j["hookPos"] = {Number(r.hookPos.x), Number(r.hookPos.y)};
#define X(flag) j[#flag] = r.flag;
    KORVEX_REC_FLAGS(X)
#undef X
    j["animationSpeed"] = Number(r.animationSpeed);
    return j;
}

engine::Result<engine::Vec2> ReadPair(const nlohmann::json& v, const std::string& at) {
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
        return engine::Failure(at + " must be [x, y]");
    const engine::Vec2 p{v[0].get<float>(), v[1].get<float>()};
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return engine::Failure(at + " must be finite");
    return p;
}

// A time written in JSON means its decimal hundredths: 1.05 is stored as 105, where the float
// 1.05f would truncate to 104. So decode and encode give back the same bytes.
float HundredthsTime(double seconds) {
    if (!(seconds > 0)) return static_cast<float>(seconds);
    const double code = std::floor(seconds * 100 + 1e-6);
    float t = static_cast<float>(code / 100);
    while (static_cast<double>(recording::TimeCode(t)) < code && t < recording::kMaxTime)
        t = std::nextafter(t, recording::kMaxTime);
    return t;
}

engine::Result<std::vector<MPRecord>> FromJson(const std::string& text, const std::string& source) {
    auto parsed = engine::ParseJsonText(text, source, /*comments=*/false);
    if (!parsed) return engine::Failure(parsed.error());
    const nlohmann::json& doc = parsed.value();
    if (!doc.is_array()) return engine::Failure(source + ": expected an array of samples");
    std::vector<MPRecord> samples;
    for (size_t i = 0; i < doc.size(); ++i) {
        const auto& entry = doc[i];
        const std::string at = source + ": sample " + std::to_string(i);
        if (!entry.is_object()) return engine::Failure(at + " is not an object");
        if (!entry.contains("time") || !entry.contains("position"))
            return engine::Failure(at + " needs \"time\" and \"position\"");
        MPRecord r;
        for (auto it = entry.begin(); it != entry.end(); ++it) {
            const std::string& key = it.key();
            const auto& v = it.value();
            const std::string field = at + ": \"" + key + "\"";
            if (key == "time" || key == "animationSpeed") {
                if (!v.is_number() || !std::isfinite(v.get<double>()))
                    return engine::Failure(field + " must be a number");
                (key == "time" ? r.time : r.animationSpeed) =
                    key == "time" ? HundredthsTime(v.get<double>()) : v.get<float>();
            } else if (key == "position" || key == "hookPos") {
                auto p = ReadPair(v, field);
                if (!p) return engine::Failure(p.error());
                (key == "position" ? r.position : r.hookPos) = p.value();
            }
#define X(flag)                                                                        \
    else if (key == #flag) {                                                           \
        if (!v.is_boolean()) return engine::Failure(field + " must be true or false"); \
        r.flag = v.get<bool>();                                                        \
    }
            KORVEX_REC_FLAGS(X)
#undef X
            else return engine::Failure(at + ": unknown key \"" + key + "\"");
        }
        samples.push_back(r);
    }
    if (samples.size() > recording::kMaxSamples)
        return engine::Failure(source + ": more than " + std::to_string(recording::kMaxSamples) + " samples");
    for (size_t i = 0; i < samples.size(); ++i)
        if (samples[i].time < 0 || samples[i].time > recording::kMaxTime)
            return engine::Failure(source + ": sample " + std::to_string(i) +
                                   ": \"time\" must lie in 0..655.35");
    return samples;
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
    std::vector<MPRecord> cleaned = s;
    recording::CleanOrder(cleaned);
    ordered_json out;
    out["form"] = loaded.value().text ? "base64" : "raw";
    out["bytes"] = loaded.value().bytes;
    out["samples"] = s.size();
    out["duration"] = s.empty() ? ordered_json(0) : Number(s.back().time);
    out["firstTime"] = s.empty() ? ordered_json(nullptr) : Number(s.front().time);
    out["droppedByOrder"] = s.size() - cleaned.size();
    // Lap events in a race with laps, key pickups without: the recording does not say which.
    out["lapOrKeyEvents"] = events;
    out["mapBoosts"] = boosts;
    out["hookShare"] =
        s.empty() ? 0.0
                  : std::round(1000.0 * static_cast<double>(hooked) / static_cast<double>(s.size())) / 1000.0;
    std::cout << out.dump(2) << '\n';
    return 0;
}

int DecodeCommand(const std::string& file) {
    auto loaded = ReadRecording(file);
    if (!loaded) return Fail(loaded.error());
    std::string out = "[";
    const auto& s = loaded.value().samples;
    for (size_t i = 0; i < s.size(); ++i) out += (i ? ",\n " : "\n ") + ToJson(s[i]).dump();
    out += s.empty() ? "]\n" : "\n]\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

int EncodeCommand(const std::string& file) {
    auto text = ReadFile(file);
    if (!text) return Fail(text.error());
    auto samples = FromJson(text.value(), file);
    if (!samples) return Fail(samples.error());
    std::cout << recording::EncodeText(samples.value()) << '\n';
    return 0;
}

int PlotCommand(const std::string& file, const std::string& level, const std::string& png, int width) {
    auto loaded = ReadRecording(file);
    if (!loaded) return Fail(loaded.error());
    std::vector<MPRecord> samples = std::move(loaded.value().samples);
    recording::CleanOrder(samples);
    if (auto init = korvex::InitLevelModules(); !init) return Fail(init.error());
    auto image = korvex::PlotRecording(samples, level, engine::CreateImageRenderer, width);
    if (!image) return Fail(image.error());
    if (auto written = engine::WritePng(image.value(), png); !written) return Fail(written.error());
    std::cout << "plot written to " << png << '\n';
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Looks into Korvex run recordings"};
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
    engine::Log::SetFileEnabled(false);
    engine::Log::SetStderrEnabled(false);
    if (!contentDir.empty()) engine::Content::SetRoot(contentDir);

    if (*info) return Info(file);
    if (*decode) return DecodeCommand(file);
    if (*encode) return EncodeCommand(file);
    return PlotCommand(file, level, png, width);
}
