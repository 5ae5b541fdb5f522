#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/audio/WavFile.h"
#include "engine/content/Result.h"

namespace engine {

class AudioClip;
/// Clips are shared and immutable; whoever plays one keeps it alive while it sounds.
using ClipHandle = std::shared_ptr<const AudioClip>;

/// A validated WAV file held in memory. Back ends read the samples from here.
class AudioClip {
public:
    /// Largest file accepted: the biggest music loop is far under this, and a bigger one is
    /// a mistake better reported than loaded.
    static constexpr std::uintmax_t kMaxFileBytes = 32u << 20;

    /// Reads and validates a WAV file. The clip is named after the file's stem ("jump").
    static Result<ClipHandle> Load(const std::filesystem::path& path);
    /// Validates WAV bytes already in memory; `source` names them in errors.
    static Result<ClipHandle> FromBytes(std::vector<std::uint8_t> bytes, std::string name,
                                        std::string source);

    /// Short name shown in events and logs.
    const std::string& name() const { return name_; }
    /// Where the bytes came from, as errors show it.
    const std::string& source() const { return source_; }
    const WavInfo& info() const { return info_; }
    int sampleRate() const { return info_.sampleRate; }
    /// Samples per channel.
    std::int64_t frameCount() const { return info_.frameCount; }
    double DurationSeconds() const { return static_cast<double>(info_.frameCount) / info_.sampleRate; }
    /// The whole validated file (back ends that decode WAV themselves take this).
    std::span<const std::uint8_t> fileBytes() const { return bytes_; }
    std::span<const std::uint8_t> samples() const {
        return std::span<const std::uint8_t>(bytes_).subspan(info_.dataOffset, info_.dataSize);
    }

private:
    AudioClip(std::vector<std::uint8_t> bytes, WavInfo info, std::string name, std::string source)
        : bytes_(std::move(bytes)), info_(info), name_(std::move(name)), source_(std::move(source)) {}

    std::vector<std::uint8_t> bytes_;
    WavInfo info_;
    std::string name_;
    std::string source_;
};

}  // namespace engine
