#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/RecordingAudio.h"
#include "support/EngineFixture.h"
#include "support/SilentWav.h"

namespace korvex::test {

inline engine::ClipHandle TestClip(const std::string& name, std::int64_t frames = 8000,
                                   int sampleRate = 8000) {
    return engine::AudioClip::FromBytes(SilentWav(frames, sampleRate), name, name + ".wav").value();
}

/// An engine with an AudioSystem and a fresh recorder. Frames are 1/16 s, so an 8 kHz clip
/// moves exactly 500 samples a frame.
class AudioFixture : public EngineFixture {
protected:
    static constexpr float kFrame = 1.0f / 16;

    AudioFixture() : EngineFixture(engine::EngineDef{.fixedFrameDelta = kFrame}) {
        engine::Audio::Reset();
        engine().AddSystem(&system_);
    }
    void TearDown() override {
        engine().RemoveSystem(&system_);
        EngineFixture::TearDown();
    }
    ~AudioFixture() override { engine::Audio::Reset(); }

    engine::RecordingAudio& recorder() { return *engine::Audio::Recording(); }

    /// "Kind clip" for each recorded event, with the volume when `withVolume`.
    std::vector<std::string> Events(bool withVolume = false) {
        std::vector<std::string> out;
        for (const engine::AudioEvent& e : recorder().events()) {
            std::string s = std::string(engine::AudioEventKindName(e.kind)) + " " + e.clip;
            if (withVolume) {
                s += ' ';
                s += std::to_string(static_cast<int>(e.volume * 100 + 0.5f));
            }
            out.push_back(s);
        }
        return out;
    }

private:
    engine::AudioSystem system_;
};

}  // namespace korvex::test
