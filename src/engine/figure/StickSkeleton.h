#pragma once

#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/figure/StickPose.h"

namespace engine {

/// Bone lengths of the stick figure in world units at scale 1: about 1.8 tall standing.
struct StickProportions {
    float headRadius = 0.2f;
    /// Gap between the top of the spine and the head.
    float neck = 0.05f;
    float spine = 0.55f;
    float upperArm = 0.3f;
    float forearm = 0.28f;
    float thigh = 0.4f;
    float shin = 0.4f;
    float foot = 0.12f;
};

/// One limb's joints from the body outward: shoulder, elbow, hand (the tip is the hand again), or
/// hip, knee, ankle, toe.
struct StickLimb {
    Vec2 root;
    Vec2 joint;
    Vec2 end;
    Vec2 tip;
};

/// Where every joint of a posed figure is. Built in the figure's frame, then placed in the world.
struct StickSkeleton {
    Vec2 hip;
    /// Top of the spine.
    Vec2 neck;
    Vec2 head;
    /// The head's frame: its top and its front point (a radius away from the centre).
    Vec2 headTop;
    Vec2 headFront;
    /// The spine's frame: a spine's length ahead of the hip, across the spine.
    Vec2 spineFront;
    StickLimb armFront;
    StickLimb armBack;
    StickLimb legFront;
    StickLimb legBack;

    /// The head radius in the skeleton's units.
    float HeadRadius() const { return Vec2::Distance(head, headTop); }
    /// Every joint mapped through `pose` (a figure's world pose; mirroring included).
    StickSkeleton Placed(const Pose2D& pose) const;
    /// Frames for looks worn on the head (head radius = 1) and on the spine (spine length = 1).
    Pose2D HeadFrame() const;
    Pose2D SpineFrame() const;
};

/// Forward kinematics of `pose`; a grounded pose has its lowest foot half a line width above the
/// origin, so the drawn sole rests on it.
StickSkeleton BuildSkeleton(const StickPose& pose, const StickProportions& bones, float lineWidth);

}  // namespace engine
