/*
 * Turns joint angles and bone lengths into points by walking outward from the hip: spine, head,
 * then the limbs. The whole-figure spin comes next and grounding last, because the spin changes
 * which foot is lowest. The finished skeleton can be mapped into the world, and its head and spine
 * then give frames for whatever is worn on them.
 */
#include "engine/figure/StickSkeleton.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace engine {

namespace {

// A direction swung `degrees` forward from straight down.
Vec2 FromDown(float degrees) {
    const float r = degrees * math::kDegToRad;
    return {std::sin(r), -std::cos(r)};
}

// A direction tilted `degrees` forward from straight up.
Vec2 FromUp(float degrees) {
    const float r = degrees * math::kDegToRad;
    return {std::sin(r), std::cos(r)};
}

StickLimb Arm(Vec2 shoulder, float spineLean, Vec2 angles, const StickProportions& b) {
    // The shoulder angle is relative to the spine, so the lean is taken off: at lean 20 and angle
    // 0 the arm points along -20, straight down the tilted spine.
    const float upper = angles.x - spineLean;
    StickLimb arm;
    arm.root = shoulder;
    arm.joint = shoulder + FromDown(upper) * b.upperArm;
    arm.end = arm.joint + FromDown(upper + angles.y) * b.forearm;
    arm.tip = arm.end;
    return arm;
}

StickLimb Leg(Vec2 hip, Vec2 angles, const StickProportions& b) {
    // The knee subtracts where the elbow adds, so the joints fold opposite ways: hip 30 and knee
    // 50 put the shin at -20, behind vertical.
    const float shin = angles.x - angles.y;
    StickLimb leg;
    leg.root = hip;
    leg.joint = hip + FromDown(angles.x) * b.thigh;
    leg.end = leg.joint + FromDown(shin) * b.shin;
    leg.tip = leg.end + FromDown(shin + 90) * b.foot;
    return leg;
}

template <typename F>
void ForEachPoint(StickSkeleton& s, F&& f) {
    for (Vec2* p : {&s.hip, &s.neck, &s.head, &s.headTop, &s.headFront, &s.spineFront}) f(*p);
    for (StickLimb* l : {&s.armFront, &s.armBack, &s.legFront, &s.legBack}) {
        f(l->root);
        f(l->joint);
        f(l->end);
        f(l->tip);
    }
}

}  // namespace

StickSkeleton BuildSkeleton(const StickPose& pose, const StickProportions& b, float lineWidth) {
    StickSkeleton s;
    const Vec2 up = FromUp(pose.torso);
    // The spine direction turned a quarter clockwise; an upright spine gives +x.
    const Vec2 across{up.y, -up.x};
    s.hip = pose.hip;
    s.neck = s.hip + up * b.spine;
    s.spineFront = s.hip + across * b.spine;
    const Vec2 headUp = FromUp(pose.torso + pose.head);
    s.head = s.neck + headUp * (b.neck + b.headRadius);
    s.headTop = s.head + headUp * b.headRadius;
    s.headFront = s.head + Vec2{headUp.y, -headUp.x} * b.headRadius;
    // Shoulders sit a little under the top so a raised arm still meets the spine.
    const Vec2 shoulder = s.hip + up * (b.spine - 0.04f);
    s.armFront = Arm(shoulder, pose.torso, pose.armFront, b);
    s.armBack = Arm(shoulder, pose.torso, pose.armBack, b);
    s.legFront = Leg(s.hip, pose.legFront, b);
    s.legBack = Leg(s.hip, pose.legBack, b);

    if (pose.spin != 0) {
        const Vec2 centre = s.hip + up * (b.spine * 0.5f);
        ForEachPoint(s, [&](Vec2& p) { p = centre + math::Rotate(p - centre, -pose.spin); });
    }
    if (pose.ground != 0) {
        // Ankles and toes both count, since a pointed foot has its toe lowest.
        const float lowest = std::min({s.legFront.end.y, s.legFront.tip.y, s.legBack.end.y, s.legBack.tip.y});
        // With the lowest point at -0.1, width 0.11 and ground 1, the lift is 0.155 and that point
        // ends at 0.055. A ground of 0.5 applies half the lift, which lets grounded and airborne
        // poses blend.
        const float lift = pose.ground * (lineWidth * 0.5f - lowest);
        ForEachPoint(s, [&](Vec2& p) { p.y += lift; });
    }
    return s;
}

StickSkeleton StickSkeleton::Placed(const Pose2D& pose) const {
    StickSkeleton s = *this;
    ForEachPoint(s, [&](Vec2& p) { p = pose.Apply(p); });
    return s;
}

Pose2D StickSkeleton::HeadFrame() const {
    Pose2D f;
    f.origin = head;
    // The axes are left unnormalized on purpose: their length carries the head's size and their
    // directions carry any mirroring.
    f.axisX = headFront - head;
    f.axisY = headTop - head;
    f.rotation = math::Angle(f.axisX);
    return f;
}

Pose2D StickSkeleton::SpineFrame() const {
    Pose2D f;
    f.origin = hip;
    f.axisX = spineFront - hip;
    f.axisY = neck - hip;
    f.rotation = math::Angle(f.axisX);
    return f;
}

}  // namespace engine
