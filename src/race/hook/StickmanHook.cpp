// The runner's grappling hook: throw, rope flight, swing and letting go.
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "race/Game.h"
#include "race/RaceChannels.h"
#include "race/SharedParticles.h"
#include "race/Stickman.h"
#include "race/hook/HookController.h"
#include "race/hook/HookPoint.h"

namespace korvex {

namespace {

using engine::Vec2;
namespace m = engine::math;

// In units per second: with 0.02 s frames the rope grows 1.6 a frame, so a point 6 away is reached
// in the fourth.
constexpr float kRopeSpeed = 80;
constexpr float kReelSpeed = 10;
constexpr float kKick = 8;
constexpr float kRopeWidth = 0.06f;
/// A throw at the point just left waits this long after the last attachment.
constexpr float kRethrowDelay = 1;
constexpr float kFailPuffInterval = 0.3f;
/// A swing slower than this (squared) ends, once it has run kStallGrace.
constexpr float kStallSpeedSqr = 100;
constexpr float kStallGrace = 0.2f;
/// A rope still flying after this long has lost its point (the runner outran it): the throw fails.
constexpr float kMaxFlightTime = 1;

HookPoint* HookInRange(Vec2 pos, float facing) {
    HookController* controller = HookController::ST().Get();
    return controller ? controller->GetHookInRange(pos, facing) : nullptr;
}

// The swing direction for a rope at angle `theta` from the root: a quarter turn clockwise,
// mirrored for a runner facing left.
Vec2 Tangent(float theta, bool facingLeft) {
    // A rope straight up has theta 90, so the tangent is +x, or -x for a runner facing left.
    Vec2 t = m::Direction(theta - 90);
    return facingLeft ? -t : t;
}

}  // namespace

// Starts a throw but attaches nothing: it sets the state from which UpdateHook then grows the
// rope. With no usable point it may show the failed throw instead.
void Stickman::ThrowHook() {
    float time = engine::Time::GameTime();
    HookPoint* hook = HookInRange(transform().position2D(), Facing());
    // hookTime is stamped on attaching, not on throwing or letting go: attached at 10.0, the same
    // point is refused up to 11.0, while another is taken at once.
    if (hook && (hook != hookTarget.Get() || time - hookTime > kRethrowDelay)) {
        if (hook->facingSign != Facing()) SetFacing(hook->facingSign > 0);
        hookTarget = hook->RefTo<HookPoint>();
        hookLenght = 0;
        hookThrowTime_ = time;
        if (engine::Transform* rope = myHook.Get()) {
            rope->SetLocalScale(Vec2(0, 0));
            rope->gameObject().SetActive(true);
        }
        if (engine::Animator* anim = myAnim.Get()) anim->SetBool("Hook", true);
        isHooking = true;
        hookLeft = facingLeft;
        Play("hook_grab");
        Game::Report(RunnerEvent::Kind::Hook, *this);
        return;
    }
    if (!isTyro && !isWall && time - failTimer > kFailPuffInterval) ShowFailedThrow(time);
}

// failTimer is stamped here, so a puff from a failed flight in UpdateHook also holds back the next
// one from ThrowHook.
void Stickman::ShowFailedThrow(float time) {
    failTimer = time;
    Play("hook_fail");
    engine::Animator* puff = failHookParent.Get();
    if (!puff) return;
    // One listener serves all puffs; adding one per failure would call HookFailFinish several
    // times.
    if (!failHookListening_) {
        // The puff's "FailHook" animation ends by calling HookFailFinish.
        puff->onEvent.push_back([self = RefTo<Stickman>()](std::string_view function) {
            if (Stickman* runner = self.Get(); runner && function == "HookFailFinish")
                runner->HookFailFinish();
        });
        failHookListening_ = true;
    }
    engine::GameObject& object = puff->gameObject();
    if (engine::GameObject* parent = object.parent())
        object.transform().SetPosition(parent->transform().position());
    object.SetActive(true);
    puff->Play("FailHook", 0, 0);
}

void Stickman::HookFailFinish() {
    if (engine::Animator* puff = failHookParent.Get()) puff->gameObject().SetActive(false);
}

// Runs one of three states: idle, it moves the in-range mark; in flight, it grows the rope until
// it attaches; swinging, it shortens the joint and looks for the end. Flight and swing share the
// rope placement at the bottom; paths that interrupt the hook return before it.
void Stickman::UpdateHook() {
    engine::Transform* rope = myHook.Get();
    engine::Transform* attach = myHookAttach.Get();
    if (!isHooking) {
        HookPoint* candidate = HookInRange(transform().position2D(), Facing());
        HookPoint* current = hookInRange.Get();
        // SetInRange is called on changes only. During a hook this is skipped, so the mark stays
        // until the rope is gone.
        if (candidate != current) {
            if (current) current->SetInRange(false);
            if (candidate) candidate->SetInRange(true);
            hookInRange = candidate ? candidate->RefTo<HookPoint>() : engine::Ref<HookPoint>();
        }
        return;
    }
    if (!rope || !attach) {
        HookInterrupt();
        return;
    }
    float time = engine::Time::GameTime();
    float dt = engine::Time::Delta();
    HookPoint* point = hookTarget.Get();
    engine::DistanceJoint* joint = myDistanceJoint.Get();
    Vec2 root = attach->position2D();
    float theta = 0;

    if (!isHooked) {
        // A lost point or joint, or too long a flight, ends the throw; isHooked is still false, so
        // HookInterrupt leaves the joint alone.
        if (!point || !joint || time - hookThrowTime_ > kMaxFlightTime) {
            HookInterrupt();
            ShowFailedThrow(time);
            return;
        }
        Vec2 v = point->transform().position2D() - root;
        float length = v.Length();
        theta = m::Angle(v);
        hookLenght = std::min(hookLenght + kRopeSpeed * dt, length);
        // A point at the root attaches at once: there is no direction to grow in.
        hookTipPosition = length > 0 ? root + v / length * hookLenght : root;
        if (length <= hookLenght) {
            // The joint is off while it is set up. With no connected body the anchor is a world
            // position, and the swing branch reads it as one.
            joint->SetEnabled(false);
            joint->connectedBody = {};
            joint->connectedAnchor = hookTipPosition;
            // Attaching at 1 with a shortest length of 2 gives a slack rope of 2.
            joint->distance = std::max(length, point->exitDistance.x);
            joint->SetEnabled(true);
            isHooked = true;
            hookTime = time;
            jumpCount = 1;
            point->SetHooked(true);
            hookTangent = Tangent(theta, facingLeft);
            if (engine::Body* body = myRB.Get()) {
                Vec2 kick = isGrounded ? Vec2(kKick * m::Sign(hookTangent.x), kKick) : hookTangent * kKick;
                float vx = body->velocity().x;
                // Turns speed against the point's way around: at mass 1, vx -3 with facingSign 1
                // gains 6 and becomes 3 before the kick's own push.
                if (m::Sign(vx) != point->facingSign) kick.x -= 2 * vx;
                body->AddForce(kick, engine::ForceMode::Impulse);
            }
        }
    } else {
        if (!point || !joint) {
            HookInterrupt();
            return;
        }
        Vec2 pos = transform().position2D();
        Vec2 r = pos + joint->anchor - joint->connectedAnchor;
        float lower = point->exitDistance.x;
        float length = std::max(r.Length(), lower);
        // Above the upper length the rope reels in: at 6 with limits 2 and 5 and dt 0.02 it
        // becomes 5.8. The next line can only shorten the joint, so a runner who swings closer
        // keeps the shorter rope.
        if (length > point->exitDistance.y) length = std::max(length - kReelSpeed * dt, lower);
        if (length < joint->distance) joint->distance = length;

        Vec2 toAnchor = joint->connectedAnchor - root;
        theta = m::Angle(toAnchor);
        hookLenght = toAnchor.Length();
        hookTangent = Tangent(theta, facingLeft);
        hookTipPosition = joint->connectedAnchor;

        engine::Body* body = myRB.Get();
        bool stalled =
            body && body->velocity().LengthSquared() < kStallSpeedSqr && time - hookTime > kStallGrace;
        if (point->ShouldExit(pos) || stalled) {
            HookInterrupt();
            return;
        }
    }

    rope->SetPosition(root);
    rope->SetRotation(theta);
    rope->SetLocalScale(Vec2(hookLenght, kRopeWidth));
    if (engine::Transform* tip = myHookTip.Get()) {
        Vec2 s{hookLenght, kRopeWidth};
        // Undoes the rope's stretch: scale (4, 0.06) gives the tip (0.25, 16.7), a product of 1. A
        // length near zero is skipped to avoid dividing by it.
        if (std::fabs(s.x) > 1e-4f) tip->SetLocalScale(Vec2(1 / std::fabs(s.x), 1 / s.y));
    }
}

// Ends a flight or a swing and does nothing when neither runs, so a second call has no effect.
// hookTarget stays set, as ThrowHook compares the next point with it.
void Stickman::HookInterrupt() {
    if (!isHooking) return;
    if (isHooked) {
        if (auto* joint = myDistanceJoint.Get()) joint->SetEnabled(false);
        isHooked = false;
    }
    if (engine::Animator* anim = myAnim.Get()) anim->SetBool("Hook", false);
    engine::Transform* rope = myHook.Get();
    if (rope) rope->gameObject().SetActive(false);
    hookStopped = true;
    isHooking = false;
    if (HookPoint* point = hookTarget.Get()) point->SetHooked(false);

    SharedParticles* shared = SharedParticles::ST().Get();
    engine::ParticleSystem* vanish = shared ? shared->hookVanish.Get() : nullptr;
    if (!vanish || !rope) return;
    Vec2 start = rope->position2D();
    Vec2 dir = m::Direction(rope->rotation());
    float rotation = 90 - m::Angle(dir);
    // Halves round to even, as the particle count always has.
    int n = static_cast<int>(std::nearbyint(2 * hookLenght));
    // One particle each half unit from the root: length 3 gives six, at 0 to 2.5; length 1.25
    // gives 2.5, rounded to 2.
    for (int i = 0; i < n; ++i)
        vanish->Emit(1, start + dir * (0.5f * static_cast<float>(i)), rotation, characterColor);
}

}  // namespace korvex
