#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "competitors/MPRecord.h"
#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace korvex {

class Stickman;

/// Records the player's runner during a race, a sample at most every `recordInterval` of game
/// time, and loads recordings for ghosts. One per level scene.
class MPRecorder : public engine::Component {
public:
    static engine::Ref<MPRecorder>& ST();
    /// The run being recorded, oldest first. Replaced at each StartRecording.
    static RecordQueue& recordQueue();

    float recordInterval = 0.05f;
    ENGINE_FIELDS(MPRecorder, recordInterval)

    bool isRecording = false;
    /// Engine game time of the last sample taken; not reset between recordings.
    float lastRecordTime = 0;

    /// Called with the reason when a recording cannot be loaded.
    using LoadFailed = std::function<void(const std::string& reason)>;

    /// Starts a new recording, dropping samples not yet encoded.
    void StartRecording();
    /// The player's runner finished at race time `raceTime`: its last sample is taken at that
    /// moment and the run is complete; the samples wait for StopAndReturnBase64.
    void RecordFinish(float raceTime);
    bool RunComplete() const { return runComplete_; }
    /// Records `other` instead of the race's main player, its run complete at its own finish
    /// (tools record a bot's run).
    void RecordRunner(Stickman& other);
    /// Ends the recording and gives its Base64 text; empty when none was running.
    std::string StopAndReturnBase64();
    /// Loads a recording shipped as content (raw bytes at `address` under the content root).
    void LoadRecording(std::string_view address, RecordingLoaded callback, LoadFailed failed = {});
    /// Loads a recording from its bytes.
    void LoadRecording(std::vector<uint8_t> bytes, RecordingLoaded callback, LoadFailed failed = {});
    /// Waits a frame, decodes and cleans `bytes`, then answers through exactly one of
    /// `callback` and `failed` (which may be empty).
    static engine::Routine LoadRecordingJob(std::vector<uint8_t> bytes, RecordingLoaded callback,
                                            LoadFailed failed);
    /// Hands already decoded `samples` (non-empty, cleaned) to `callback` a frame later, as a
    /// load does.
    static engine::Routine DeliverJob(std::vector<MPRecord> samples, RecordingLoaded callback);
    /// The content-asset form: reads the asset, then runs the byte form.
    static engine::Routine LoadRecordingJob(std::string address, RecordingLoaded callback, LoadFailed failed);
    /// The active scene's name without its folders and scene-file extension.
    static std::string GetCurrentLevelName();

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;
    void OnDestroy() override;

private:
    /// Samples `player` into the queue at race time `raceTime`; false when the layout is full.
    bool Sample(float raceTime);

    bool runComplete_ = false;
    engine::Ref<Stickman> runner_;
    bool recordsRunner_ = false;

    // Kept per engine (engine::EngineState): two races never share it.
    struct Statics;
};

}  // namespace korvex
