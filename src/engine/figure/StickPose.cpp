/*
 * Turns poses into flat arrays of 14 floats so that blending and masking are one loop over
 * channels, then turns the result back into named angles. Sampling a track finds the two keys
 * around a time and blends them through that array. ToChannels, FromChannels and ChannelsOf share
 * one channel order, so a channel added or moved in one must change in the other two as well.
 */
#include "engine/figure/StickPose.h"

#include <cmath>

namespace engine {

namespace {

StickPose Lerp(const StickPose& a, const StickPose& b, float t) {
    return FromChannels(Mix(ToChannels(a), ToChannels(b), t));
}

}  // namespace

StickChannels ToChannels(const StickPose& p) {
    return {p.hip.x,     p.hip.y,      p.torso,      p.head,      p.armFront.x, p.armFront.y, p.armBack.x,
            p.armBack.y, p.legFront.x, p.legFront.y, p.legBack.x, p.legBack.y,  p.spin,       p.ground};
}

StickPose FromChannels(const StickChannels& c) {
    StickPose p;
    p.hip = {c[0], c[1]};
    p.torso = c[2];
    p.head = c[3];
    p.armFront = {c[4], c[5]};
    p.armBack = {c[6], c[7]};
    p.legFront = {c[8], c[9]};
    p.legBack = {c[10], c[11]};
    p.spin = c[12];
    p.ground = c[13];
    return p;
}

StickChannelMask ChannelsOf(const std::vector<StickBone>& bones) {
    if (bones.empty()) return kAllStickChannels;
    StickChannelMask mask = 0;
    for (StickBone bone : bones) {
        switch (bone) {
            case StickBone::Hip:
                // Bit 13 is the ground channel. It goes with the hip because both place the figure
                // as a whole, so a masked track without Hip leaves the grounding of the pose below
                // alone.
                mask |= 1u << 0 | 1u << 1 | 1u << 13;
                break;
            case StickBone::Torso:
                mask |= 1u << 2;
                break;
            case StickBone::Head:
                mask |= 1u << 3;
                break;
            case StickBone::ArmFront:
                mask |= 1u << 4 | 1u << 5;
                break;
            case StickBone::ArmBack:
                mask |= 1u << 6 | 1u << 7;
                break;
            case StickBone::LegFront:
                mask |= 1u << 8 | 1u << 9;
                break;
            case StickBone::LegBack:
                mask |= 1u << 10 | 1u << 11;
                break;
            case StickBone::Spin:
                mask |= 1u << 12;
                break;
        }
    }
    return mask;
}

StickChannels Mix(const StickChannels& a, const StickChannels& b, float t, StickChannelMask mask) {
    // Starting from a copy keeps channels outside the mask at their value in `a`. `t` is not
    // clamped: 10 toward 20 at 1.5 gives 25.
    StickChannels out = a;
    for (int i = 0; i < kStickChannels; ++i)
        if (mask & (1u << i)) out[i] = math::LerpUnclamped(a[i], b[i], t);
    return out;
}

StickPose StickPoseTrack::Sample(float normalizedTime, bool loop) const {
    StickPose pose;
    if (!keys.empty()) {
        if (keys.size() == 1) {
            pose = keys.front();
        } else if (loop) {
            // Floor, unlike truncation, also wraps negative times forward: 2.25 becomes 0.25 and
            // -0.25 becomes 0.75.
            const float t = normalizedTime - std::floor(normalizedTime);
            // Wrap: the segment from the last key runs into the first one of the next cycle.
            const StickPoseKey* before = &keys.back();
            // With keys at 0.2 and 0.8 and t = 0.1, the last key counts as -0.2, so the blend is
            // 0.3 / 0.4 = 0.75.
            float beforeTime = keys.back().time - 1;
            const StickPoseKey* after = &keys.front();
            float afterTime = keys.front().time;
            for (const StickPoseKey& k : keys) {
                if (k.time <= t) {
                    before = &k;
                    beforeTime = k.time;
                } else {
                    after = &k;
                    afterTime = k.time;
                    break;
                }
            }
            // Past the last key the first one moves a cycle later: at t = 0.9 it counts as 1.2 and
            // the blend is 0.25. Without this the span would be negative and the pose would freeze
            // on the last key.
            if (before == &keys.back() && t >= keys.back().time) {
                after = &keys.front();
                afterTime = keys.front().time + 1;
            }
            const float span = afterTime - beforeTime;
            pose = Lerp(*before, *after, span > 1e-6f ? (t - beforeTime) / span : 0);
        } else {
            const float t = math::Clamp01(normalizedTime);
            if (t <= keys.front().time) {
                pose = keys.front();
            } else if (t >= keys.back().time) {
                pose = keys.back();
            } else {
                for (size_t i = 1; i < keys.size(); ++i) {
                    if (t <= keys[i].time) {
                        const float span = keys[i].time - keys[i - 1].time;
                        pose = Lerp(keys[i - 1], keys[i], span > 1e-6f ? (t - keys[i - 1].time) / span : 1);
                        break;
                    }
                }
            }
        }
    }
    // Set after sampling because keys do not load this channel; a track without keys gets it too,
    // on the default pose.
    pose.ground = grounded ? 1.0f : 0.0f;
    return pose;
}

const StickPoseTrack* StickPoseSet::Find(std::string_view state) const {
    for (const StickPoseTrack& t : tracks)
        if (t.state == state) return &t;
    return nullptr;
}

}  // namespace engine
