#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/config/Content.h"
#include "backend/core/Error.h"

namespace korvex::backend {

/// One sample of a run recording as the game's recorder writes it: little-endian, a 16-bit
/// time code in hundredths of a second, a state byte (bit 2: hooked), a motion byte and the
/// position, followed by the hook position only while hooked.
struct RecordingSample {
    uint16_t timeCode = 0;
    uint8_t state = 0;
    uint8_t motion = 0;
    float x = 0;
    float y = 0;
    float hookX = 0;
    float hookY = 0;

    bool hooked() const { return (state & 0x04) != 0; }
    double seconds() const { return timeCode / 100.0; }
};

/// Reads the Base64 text form: a 16-bit sample count, then the samples, nothing after them.
/// The error (code "RecordingInvalid") says where the bytes stop making sense.
Result<std::vector<RecordingSample>> DecodeRecording(std::string_view base64);
/// The Base64 text form of `samples`; the hook floats are written only for hooked samples.
std::string EncodeRecording(const std::vector<RecordingSample>& samples);

/// The game's leaderboard time encoding: faster times give higher values.
int32_t SecondsToStat(double seconds);
double StatToSeconds(int32_t stat);

}  // namespace korvex::backend
