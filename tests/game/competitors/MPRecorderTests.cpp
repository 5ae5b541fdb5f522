/*
 * Runs a real race in the engine fixture and checks what the recorder samples from the player's
 * runner, when it samples, and what it hands back as text. The tests work at two levels: some call
 * GetRecord on the runner directly, before any frame is stepped, while others step frames and read
 * the recorder's static queue. GetRecord changes the runner as it reads, because one-shot markers
 * are used up by the sample that carries them, so the order of calls matters. Stopping the
 * recorder encodes the queue and empties it, so tests read the queue before they stop. The
 * returned text is then loaded through the codec and compared with the samples.
 */
#include <gtest/gtest.h>

#include "competitors/MPRecorder.h"
#include "competitors/RecordingCodec.h"
#include "engine/core/Time.h"
#include "game/race/RaceFixture.h"

namespace korvex::test {
namespace {

/// A race controller and the player's runner, live. Without a pistol the race starts in the
/// controller's first frame, so the recorder comes first to hear it.
class Recording : public RaceFixture {
protected:
    // Everything is wired before Go, so tests that need more objects in the scene add them before
    // calling Make. No frame has been stepped when it returns.
    void Make(int totalLaps) {
        recorder = Root("Recorder").AddComponent<MPRecorder>();
        game = &MakeGame(totalLaps);
        player = &MakeRunner("Player", 0, true, 5);
        game->mainPlayer = player->RefTo<Stickman>();
        Go();
    }

    Game* game = nullptr;
    Stickman* player = nullptr;
    MPRecorder* recorder = nullptr;
};

// LapEvent raises a flag that the next GetRecord turns into an event sample and clears, so two
// calls in a row must differ.
TEST_F(Recording, LapEventMarksExactlyOneSample) {
    Make(2);
    // Both states are cleared so that invulnerable or dizzy in the second sample could only come
    // from a marker that was repeated.
    player->isImmune = false;
    player->isHit = false;
    player->LapEvent();
    const MPRecord first = player->GetRecord();
    const MPRecord second = player->GetRecord();
    EXPECT_TRUE(first.IsEvent());
    EXPECT_FALSE(second.invulnerable || second.dizzy);
    EXPECT_FALSE(player->lapEvent);
}

TEST_F(Recording, KeyPickupMarksOnlyTheFirstSampleWithoutLaps) {
    Make(0);
    player->KeyTaken();
    EXPECT_TRUE(player->GetRecord().IsEvent());
    EXPECT_FALSE(player->GetRecord().IsEvent()) << "the key stays taken, the marker does not repeat";
    // The pickup is latched through keyTakenRecorded instead of by clearing the key, which the
    // runner still holds.
    EXPECT_TRUE(player->keyTakenRecorded);
}

TEST_F(Recording, EventsFollowTheRaceKind) {
    // With laps a key pickup is no event; without laps a lap flag is none.
    Make(2);
    // Sampling in a race with laps must leave the pickup unrecorded, because the same key has to
    // show up once totalLaps drops to 0 below.
    player->KeyTaken();
    EXPECT_FALSE(player->GetRecord().IsEvent());
    game->totalLaps = 0;
    player->LapEvent();
    EXPECT_TRUE(player->GetRecord().IsEvent()) << "the key, now that the race has no laps";
    EXPECT_TRUE(player->lapEvent) << "the lap flag is left for a race with laps";
}

TEST_F(Recording, MapBoostShowsInOneSample) {
    Make(1);
    // The flag is consumed by the sample that reports it, so the second call in the same frame
    // already reads false.
    player->tookMapBoost = true;
    EXPECT_TRUE(player->GetRecord().mapBoost);
    EXPECT_FALSE(player->GetRecord().mapBoost);
}

TEST_F(Recording, SampleCopiesTheRunnerState) {
    Make(1);
    player->facingLeft = true;
    player->isWall = true;
    player->isHooking = true;
    player->hookTipPosition = {3, 4};
    player->isImmune = true;
    player->isJumping = true;
    // A jump 0.1 s old lies inside the 0.15 s window; the 0.2 s used further down lies outside it.
    player->timeJump = engine::Time::GameTime() - 0.1f;
    MPRecord r = player->GetRecord();
    EXPECT_TRUE(r.facingLeft && r.wall && r.hook && r.invulnerable && r.jump);
    EXPECT_FALSE(r.dizzy || r.grounded || r.tyro);
    EXPECT_EQ(r.hookPos, (engine::Vec2{3, 4}));
    EXPECT_EQ(r.position, player->transform().position2D());
    // The race has not begun, as no frame has run since Go, so the sample carries time 0.
    EXPECT_EQ(r.time, 0);
    player->timeJump = engine::Time::GameTime() - 0.2f;
    EXPECT_FALSE(player->GetRecord().jump) << "a jump counts for 0.15 s";
}

TEST_F(Recording, RecordsFromTheStartAtTheIntervalAndEncodesOnce) {
    Make(1);
    // Stopping with nothing recorded gives an empty string, not the "AAA=" that the codec produces
    // for zero samples.
    EXPECT_EQ(recorder->StopAndReturnBase64(), "") << "nothing is recorded before the start";
    engine().StepFrames(1);
    EXPECT_TRUE(Game::isRunning());
    EXPECT_TRUE(recorder->isRecording);
    // Together with the starting frame this makes 120 frames, or 2 s.
    engine().StepFrames(119);

    // Taken as a copy, since StopAndReturnBase64 below empties the queue the samples come from.
    const RecordQueue samples = MPRecorder::recordQueue();
    // 2 s at 60 frames per second: a sample once 0.05 s have passed, so every third frame or,
    // when the clock's rounding leaves 3 frames a hair short, every fourth.
    ASSERT_GE(samples.size(), 30u);
    // The bounds follow from 120 frames: one sample every fourth frame gives 30, and one every
    // third gives 40 plus the first sample.
    ASSERT_LE(samples.size(), 41u);
    for (size_t i = 1; i < samples.size(); ++i) {
        EXPECT_GE(samples[i].time - samples[i - 1].time, 0.05f - 1e-4f) << i;
        // A sample can be late by one frame at most, so the gap stays under about 0.067 s.
        EXPECT_LE(samples[i].time - samples[i - 1].time, 0.05f + 1.0f / 60 + 1e-4f) << i;
    }
    EXPECT_GT(samples.back().position.x, samples.front().position.x) << "the runner moved right";

    auto loaded = recording::LoadText(recorder->StopAndReturnBase64());
    ASSERT_TRUE(loaded) << loaded.error();
    ASSERT_EQ(loaded.value().size(), samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        EXPECT_EQ(loaded.value()[i].position, samples[i].position) << i;
        // Positions survive exactly as floats, but times are cut to hundredths: a sample at 0.067
        // s comes back as 0.06.
        EXPECT_EQ(loaded.value()[i].time, static_cast<float>(recording::TimeCode(samples[i].time)) / 100)
            << i;
    }
    EXPECT_TRUE(MPRecorder::recordQueue().empty());
    EXPECT_EQ(recorder->StopAndReturnBase64(), "") << "a second stop has nothing left";
}

TEST_F(Recording, TheFinishIsTheLastSampleTakenAsTheRunnerCrosses) {
    // The finish is built ahead of Make because Make ends with Go.
    MakeFinish(3, /*gateOpen=*/true);
    Make(1);
    ASSERT_TRUE(StepUntil([&] { return game->IsLevelFinished(); }));
    EXPECT_TRUE(recorder->RunComplete());
    const size_t taken = MPRecorder::recordQueue().size();
    ASSERT_GE(taken, 2u);
    const MPRecord finish = MPRecorder::recordQueue().back();
    // The finish time is rounded up to a hundredth before it is stored, so truncation by the codec
    // cannot make the run look faster: 12.349 becomes 12.35, not 12.34.
    EXPECT_EQ(finish.time, recording::TimeNotBefore(game->GetFinishTime()));
    EXPECT_LT(MPRecorder::recordQueue()[taken - 2].time, game->GetFinishTime());
    // Half a second would add at least seven samples if recording went on past the line.
    engine().StepFrames(30);
    EXPECT_EQ(MPRecorder::recordQueue().size(), taken) << "the run ended at the line";

    auto loaded = recording::LoadText(recorder->StopAndReturnBase64());
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_GE(loaded.value().back().time, game->GetFinishTime());
    // Rounding up costs less than one hundredth, which bounds the decoded finish from above.
    EXPECT_LT(loaded.value().back().time, game->GetFinishTime() + 0.01f);
}

TEST_F(Recording, StartingAgainDropsWhatWasNotEncoded) {
    Make(1);
    engine().StepFrames(30);
    ASSERT_FALSE(MPRecorder::recordQueue().empty());
    recorder->StartRecording();
    EXPECT_TRUE(MPRecorder::recordQueue().empty());
    engine().StepFrames(1);
    // One frame may or may not yield a sample. With none there is no recording to load, and the
    // failed load is counted as 0 below.
    auto loaded = recording::LoadText(recorder->StopAndReturnBase64());
    // The interval runs from the previous recording's last sample, which may be this frame.
    EXPECT_LE(loaded ? loaded.value().size() : 0u, 1u);
}

TEST_F(Recording, LevelNameIsTheSceneFileWithoutFoldersOrExtension) {
    Make(1);
    // Both parts of the ".scene.json" ending have to go, not just the last one.
    EXPECT_EQ(MPRecorder::GetCurrentLevelName(), "race") << "the scene at tests/race.scene.json";
}

}  // namespace
}  // namespace korvex::test
