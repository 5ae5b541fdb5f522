#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Math.h"

namespace engine {

/// The pieces of a stick figure a pose track can drive on its own (layers above the base).
ENGINE_ENUM(StickBone, Hip, Torso, Head, ArmFront, ArmBack, LegFront, LegBack, Spin)

/// Joint angles of the stick figure, in the figure's frame: x forward (the way it faces), y up,
/// feet at the origin when it stands. Degrees; "forward" turns toward +x.
struct StickPose {
    /// Where the hip is; only x counts in grounded tracks, which stand the lowest foot on the origin.
    Vec2 hip{0, 0.8f};
    /// Lean of the spine from upright, positive forward.
    float torso = 0;
    /// Nod of the head against the spine, positive forward.
    float head = 0;
    /// Arms: {shoulder, elbow}. The shoulder swings from hanging along the spine (0) forward
    /// (90 points ahead, 180 along the spine upward); the elbow bends the forearm further forward.
    Vec2 armFront;
    Vec2 armBack;
    /// Legs: {hip, knee}. The hip swings the thigh from straight down (0, not along the spine)
    /// forward; the knee folds the shin back.
    Vec2 legFront;
    Vec2 legBack;
    /// Whole-figure turn about the middle of the spine, positive a forward flip.
    float spin = 0;
    /// 0..1: how far the lowest foot is moved onto the origin (tracks set it from `grounded`).
    float ground = 0;
};

/// One keyframe of a track: a pose at a normalized time of the animator state (0..1 per cycle).
/// Keys leave out what they do not change: those keep StickPose's defaults.
struct StickPoseKey : StickPose {
    float time = 0;
    ENGINE_FIELDS(StickPoseKey, time, hip, torso, head, armFront, armBack, legFront, legBack, spin)
};

/// The poses of one animator state.
struct StickPoseTrack {
    /// The animator state this track poses ("Movement", "Jump 2").
    std::string state;
    /// In time order. Looping states run on from the last key back to the first; others hold
    /// their first and last poses outside the keys.
    std::vector<StickPoseKey> keys;
    /// Keeps the lowest foot on the object's origin whatever the angles (running, standing).
    bool grounded = false;
    /// What the track drives; empty: everything. Bones left out show the layer below.
    std::vector<StickBone> bones;
    /// Another track eased in as the animator float "Speed" falls from `fullSpeed` to 0, sampled at
    /// the same time (a run cycle settling into a stand).
    std::string slowTrack;
    float fullSpeed = 0;
    ENGINE_FIELDS(StickPoseTrack, state, keys, grounded, bones, slowTrack, fullSpeed)

    /// The pose at `normalizedTime` (an animator state's progress in cycles).
    StickPose Sample(float normalizedTime, bool loop) const;
};

/// The content asset of every track of a figure (content/anim/stickman_poses.json).
struct StickPoseSet {
    std::vector<StickPoseTrack> tracks;
    /// The track laid over everything while the animator bool "Hook" is true (a grappling arm).
    std::string hookTrack = "Hook";
    ENGINE_FIELDS(StickPoseSet, tracks, hookTrack)

    /// nullptr when no track is for `state`.
    const StickPoseTrack* Find(std::string_view state) const;
};

/// A pose as numbers that blend: hip x, hip y, torso, head, the four limbs' two angles, spin, ground.
inline constexpr int kStickChannels = 14;
using StickChannels = std::array<float, kStickChannels>;
/// One bit per channel.
using StickChannelMask = std::uint32_t;
inline constexpr StickChannelMask kAllStickChannels = (1u << kStickChannels) - 1;

StickChannels ToChannels(const StickPose& pose);
StickPose FromChannels(const StickChannels& channels);
/// The channels of `bones`; all of them for an empty list.
StickChannelMask ChannelsOf(const std::vector<StickBone>& bones);
/// `a` moved toward `b` by `t` on the channels in `mask`.
StickChannels Mix(const StickChannels& a, const StickChannels& b, float t,
                  StickChannelMask mask = kAllStickChannels);

}  // namespace engine
