/*
 * Samples one runner into a queue during a race and turns stored recordings back into queues for
 * ghosts. StartRecording opens a run, OnFrame adds samples, RecordFinish closes it with a last
 * one, and StopAndReturnBase64 encodes and empties the queue. The load routines touch neither that
 * queue nor the recording flags; they answer through callbacks after a frame's wait.
 */
#include "competitors/MPRecorder.h"

#include <algorithm>
#include <utility>

#include "competitors/RecordingAsset.h"
#include "competitors/RecordingCodec.h"
#include "engine/core/Context.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/platform/Log.h"
#include "race/Game.h"
#include "race/Stickman.h"

namespace korvex {

struct MPRecorder::Statics {
    engine::Ref<MPRecorder> ST;
    RecordQueue recordQueue;
};

auto MPRecorder::ST() -> engine::Ref<MPRecorder>& {
    return engine::EngineState<Statics>().ST;
}
auto MPRecorder::recordQueue() -> RecordQueue& {
    return engine::EngineState<Statics>().recordQueue;
}

void MPRecorder::OnCreate() {
    ST() = RefTo<MPRecorder>();
}

void MPRecorder::OnDestroy() {
    // A recorder that has registered since keeps its place when this one goes.
    if (ST().Get() == this) ST().Reset();
}

void MPRecorder::OnStart() {
    Game* game = Game::ST().Get();
    if (!game) return;
    game->onGameStart.Subscribe(*this, [](MPRecorder& recorder) { recorder.StartRecording(); });
    // A ghost of the run ends where the run did, so the recording ends there too.
    game->OnFinish.Subscribe(*this, [](MPRecorder& recorder) {
        const Game* live = Game::ST().Get();
        // Tested when the race finishes, not when subscribing, so RecordRunner may still be called
        // after OnStart.
        if (live && !recorder.recordsRunner_) recorder.RecordFinish(live->finishTime);
    });
}

void MPRecorder::StartRecording() {
    recordQueue() = RecordQueue{};
    isRecording = true;
    runComplete_ = false;
}

void MPRecorder::RecordRunner(Stickman& other) {
    runner_ = other.RefTo<Stickman>();
    recordsRunner_ = true;
    // Holds a Ref, not `other` itself, so the handler can test that the runner is still there.
    other.OnPlayerFinished.Subscribe(*this, [who = runner_](MPRecorder& recorder) {
        if (who) recorder.RecordFinish(who->finishTime);
    });
}

// A runner set through RecordRunner that is gone yields no sample; the main player does not stand
// in for it.
bool MPRecorder::Sample(float raceTime) {
    Game* game = Game::ST().Get();
    Stickman* player = recordsRunner_ ? runner_.Get() : game ? game->mainPlayer.Get() : nullptr;
    if (!player) return false;
    // The layout holds no more; a run this long has long lost its race anyway.
    if (recordQueue().size() >= recording::kMaxSamples || raceTime > recording::kMaxTime) return false;
    MPRecord sample = player->GetRecord();
    sample.time = raceTime;
    recordQueue().push_back(sample);
    return true;
}

void MPRecorder::OnFrame() {
    if (!isRecording || runComplete_) return;
    const float now = engine::Time::GameTime();
    // Counts from the last sample actually taken, so spacing rounds up to whole frames: with 0.02
    // s frames and a 0.05 s interval, samples lie 0.06 s apart. A refused sample leaves the clock
    // alone and is tried again next frame.
    if (now - lastRecordTime < recordInterval) return;
    if (Sample(Game::gameTime())) lastRecordTime = now;
}

void MPRecorder::RecordFinish(float raceTime) {
    if (!isRecording || runComplete_) return;
    // Stored no earlier than the finish, which the time code would truncate: a ghost of this
    // run can tie it but never beat it.
    const float at = std::max(recording::TimeNotBefore(raceTime),
                              recordQueue().empty() ? 0.0f : recordQueue().back().time);
    // A finish at 12.345 s has code 1234, which reads back as 12.34, so it is stored as 12.35.
    // Never going below the last queued time keeps the queue in order; on loading, CleanOrder
    // would drop earlier samples with later times.
    Sample(at);
    lastRecordTime = engine::Time::GameTime();
    runComplete_ = true;
}

std::string MPRecorder::StopAndReturnBase64() {
    if (!isRecording) return {};
    isRecording = false;
    // The encoder takes a span, which needs contiguous memory that a deque does not give.
    std::vector<MPRecord> samples(recordQueue().begin(), recordQueue().end());
    recordQueue().clear();
    return recording::EncodeText(samples);
}

void MPRecorder::LoadRecording(std::string_view address, RecordingLoaded callback, LoadFailed failed) {
    // The routine outlives this call, so it gets its own copy of the address.
    StartRoutine(LoadRecordingJob(std::string(address), std::move(callback), std::move(failed)));
}

void MPRecorder::LoadRecording(std::vector<uint8_t> bytes, RecordingLoaded callback, LoadFailed failed) {
    StartRoutine(LoadRecordingJob(std::move(bytes), std::move(callback), std::move(failed)));
}

namespace {

// `samples` must not be empty, since front and back are read unchecked; Load refuses empty
// recordings and DeliverJob tests for them.
void Answer(std::vector<MPRecord> samples, const RecordingLoaded& callback) {
    RecordQueue queue(samples.begin(), samples.end());
    const float start = queue.front().time;
    const float end = queue.back().time;
    if (callback) callback(queue, start, end);
}

}  // namespace

engine::Routine MPRecorder::DeliverJob(std::vector<MPRecord> samples, RecordingLoaded callback) {
    co_await engine::NextFrame();
    if (!samples.empty()) Answer(std::move(samples), callback);
}

engine::Routine MPRecorder::LoadRecordingJob(std::vector<uint8_t> bytes, RecordingLoaded callback,
                                             LoadFailed failed) {
    co_await engine::NextFrame();
    auto samples = recording::Load(bytes);
    if (!samples) {
        engine::Log::Warning("MPRecorder: " + samples.error());
        if (failed) failed(samples.error());
        co_return;
    }
    Answer(std::move(samples.value()), callback);
}

engine::Routine MPRecorder::LoadRecordingJob(std::string address, RecordingLoaded callback,
                                             LoadFailed failed) {
    auto bytes = ReadRecordingAsset(address);
    if (!bytes) {
        // The byte form, which does the waiting otherwise, is not reached here, so a failed read
        // waits its own frame before answering.
        co_await engine::NextFrame();
        engine::Log::Warning("MPRecorder: " + bytes.error());
        if (failed) failed(bytes.error());
        co_return;
    }
    co_await LoadRecordingJob(std::move(bytes.value()), std::move(callback), std::move(failed));
}

std::string MPRecorder::GetCurrentLevelName() {
    const engine::Scene& scene = engine::Engine::Current().activeScene();
    std::string_view name =
        scene.path().empty() ? std::string_view(scene.name()) : std::string_view(scene.path());
    if (size_t slash = name.find_last_of('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
    // The longer extension comes first: "world1/level1.scene.json" gives "level1", where trying
    // ".json" first would leave "level1.scene".
    for (std::string_view ext : {".scene.json", ".json"})
        if (name.size() > ext.size() && name.ends_with(ext)) {
            name.remove_suffix(ext.size());
            break;
        }
    return std::string(name);
}

}  // namespace korvex
