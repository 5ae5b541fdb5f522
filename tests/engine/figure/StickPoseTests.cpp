/*
 * Checks keyframed poses for a stick figure, from single tracks up to the shipped data. Small
 * hand-made poses are sampled, blended channel by channel and built into joint positions, so the
 * expected numbers can be worked out by hand. The last test loads the pose set and the animator
 * controller from content and matches them by state name, so it fails when a state is added to one
 * without a pose in the other.
 */
#include "engine/figure/StickPose.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/anim/AnimatorController.h"
#include "engine/content/Content.h"
#include "engine/content/FieldCodecs.h"
#include "engine/figure/StickSkeleton.h"

namespace {

using engine::StickBone;
using engine::StickPose;
using engine::StickPoseKey;
using engine::StickPoseTrack;
using engine::Vec2;

StickPoseKey Key(float time, float torso) {
    StickPoseKey k;
    k.time = time;
    k.torso = torso;
    return k;
}

// Outside the keyed span a track that runs once holds its nearest key, while a looping one blends
// from the last key round to the first over a cycle of 1. At 0.875 the loop is a quarter of the
// way from 30 at 0.75 to 10 at 1.25, which gives 25; -0.5 wraps to 0.5 and gives 20.
TEST(FigurePoseTest, TracksInterpolateKeysLoopingOrHolding) {
    StickPoseTrack track;
    track.keys = {Key(0.25f, 10), Key(0.75f, 30)};
    struct Case {
        float time;
        bool loop;
        float torso;
    };
    const Case cases[] = {
        {0.25f, false, 10}, {0.5f, false, 20},  {0.75f, false, 30}, {0.0f, false, 10},
        {1.0f, false, 30},  {3.0f, false, 30},  {0.5f, true, 20},   {2.5f, true, 20},
        {0.0f, true, 20},   {0.875f, true, 25}, {0.125f, true, 15}, {-0.5f, true, 20},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(track.Sample(c.time, c.loop).torso, c.torso, 1e-4f)
            << "time " << c.time << (c.loop ? " looping" : " once");
    EXPECT_EQ(track.Sample(0.5f, true).ground, 0.0f);
    track.grounded = true;
    EXPECT_EQ(track.Sample(0.5f, true).ground, 1.0f);
}

TEST(FigurePoseTest, BoneMasksLeaveTheRestToTheLayerBelow) {
    StickPose below;
    below.torso = 10;
    below.armFront = {1, 2};
    below.legBack = {3, 4};
    StickPose over;
    over.torso = 50;
    over.armFront = {90, 30};
    over.legBack = {70, 80};
    // The mask confines weight 1 to the front arm's channels, so the torso and back leg keep the
    // values from below.
    const auto mixed = engine::FromChannels(engine::Mix(engine::ToChannels(below), engine::ToChannels(over),
                                                        1, engine::ChannelsOf({StickBone::ArmFront})));
    EXPECT_EQ(mixed.armFront, (Vec2{90, 30}));
    EXPECT_EQ(mixed.torso, 10);
    EXPECT_EQ(mixed.legBack, (Vec2{3, 4}));
    // Without a mask the weight reaches the torso and leg too: (3 + 70) / 2 = 36.5 and (4 + 80) /
    // 2 = 42.
    const auto half =
        engine::FromChannels(engine::Mix(engine::ToChannels(below), engine::ToChannels(over), 0.5f));
    EXPECT_EQ(half.torso, 30);
    EXPECT_EQ(half.legBack, (Vec2{36.5f, 42}));
}

TEST(FigurePoseTest, StandingSkeletonIsAboutOnePointEightTallWithItsFeetOnTheOrigin) {
    StickPose standing;
    standing.ground = 1;
    const float width = 0.1f;
    const engine::StickSkeleton s = engine::BuildSkeleton(standing, {}, width);
    // The foot's points sit half the width, 0.05, above y = 0, which leaves room for a line of
    // that width to rest on the ground.
    EXPECT_NEAR(s.legFront.end.y, width / 2, 1e-4f);
    EXPECT_NEAR(s.legBack.tip.y, width / 2, 1e-4f);
    EXPECT_NEAR(s.headTop.y, 1.8f, 0.1f);
    EXPECT_GT(s.legFront.tip.x, s.legFront.end.x) << "feet point the way it faces";
    EXPECT_GT(s.headFront.x, s.head.x);
    EXPECT_NEAR(s.armFront.end.y, s.hip.y, 0.1f) << "hanging arms reach the hip";

    // Turning the whole figure half round puts the head below the hip.
    StickPose flipped;
    flipped.spin = 180;
    const engine::StickSkeleton f = engine::BuildSkeleton(flipped, {}, width);
    EXPECT_LT(f.head.y, f.hip.y);
}

TEST(FigurePoseTest, ShippedPosesCoverEveryStateOfTheRunnersAnimator) {
    auto poses = engine::Content::LoadAsset<engine::StickPoseSet>("anim/stickman_poses");
    ASSERT_TRUE(poses.ok()) << poses.error();
    auto controller = engine::AnimatorController::LoadCached("anim/stickman");
    ASSERT_TRUE(controller.ok()) << controller.error();
    int states = 0;
    for (const auto& layer : controller.value()->layers())
        for (const auto& state : layer.states) {
            if (state.name == "Empty") continue;
            EXPECT_NE(poses.value()->Find(state.name), nullptr) << "no pose for state " << state.name;
            ++states;
        }
    // The lower bound keeps the loop above from passing on a controller that loaded with few or no
    // states.
    EXPECT_GE(states, 14);
    for (const char* required : {"Movement", "Jump", "Jump 2", "Fall", "Wall", "Grip", "Tyro", "Dizzy",
                                 "Finish Line 1", "Podium1", "Podium3", "GetReady"})
        EXPECT_NE(poses.value()->Find(required), nullptr) << required;
    EXPECT_NE(poses.value()->Find(poses.value()->hookTrack), nullptr);
    // Key times must rise strictly, because two equal times would leave no span to interpolate
    // over.
    for (const auto& track : poses.value()->tracks)
        for (size_t i = 1; i < track.keys.size(); ++i)
            EXPECT_LT(track.keys[i - 1].time, track.keys[i].time) << track.state << " keys out of order";
}

}  // namespace
