/*
 * Decides where a runner may grab a hook and when the swing must end, and shows both states.
 * HookPoint::OnCreate derives the sector values from the angles and finds the HookBase on its
 * parent. OnStart then registers the point and builds the drawn sector from those values, so Setup
 * has to run first. In-range and hooked marks pass through the point to the base's animator.
 * Hookable is separate: it turns an object's scale into tiled sprite and collider sizes.
 */
#include "race/hook/HookPoint.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/platform/Log.h"
#include "race/hook/HookController.h"

namespace korvex {

namespace {

using engine::Vec2;
namespace m = engine::math;

// Edge points of the drawn sector per 90 degrees of arc.
constexpr int kArcStepsPerQuarter = 8;

}  // namespace

// ---------------------------------------------------------------------------------------------
// HookBase

void HookBase::OnCreate() {
    if (auto* anim = GetComponent<engine::Animator>()) myAnim = anim->RefTo<engine::Animator>();
}

void HookBase::OnLateFrame() {
    engine::ShapeRenderer* look = ring.Get();
    engine::Animator* anim = myAnim.Get();
    if (!look || !anim) return;
    // Without a "glow" curve value the ring keeps its alpha.
    if (auto glow = anim->GetCurveValue("glow")) look->fillColor.a = std::clamp(*glow, 0.0f, 1.0f);
}

void HookBase::SetInRange(bool range) {
    if (auto* anim = myAnim.Get()) anim->SetBool("In Range", range);
}

// Drives both flags, so letting go also clears "In Range" until SetInRange sets it again.
void HookBase::SetHooked(bool hooked) {
    if (auto* anim = myAnim.Get()) {
        anim->SetBool("Hooked", hooked);
        anim->SetBool("In Range", hooked);
    }
}

// ---------------------------------------------------------------------------------------------
// HookPoint

void HookPoint::OnCreate() {
    Setup();
    engine::GameObject* parent = gameObject().parent();
    // Only the direct parent is looked at. A point without a base there destroys its whole object.
    HookBase* base = parent ? parent->GetComponent<HookBase>() : nullptr;
    if (!base) {
        engine::Log::Error(gameObject().name() + " doesn't have a base.");
        engine::Destroy(&gameObject());
        return;
    }
    myBase = base->RefTo<HookBase>();
}

// Angles (200, 250) give d = 50: facing 1, reference 200, range 50. Angles (340, 290) give d =
// -50: facing -1, reference 290, range 50. The reference is thus the end from which the sector
// runs toward growing angles. Call this again after changing the angles or distance.
void HookPoint::Setup() {
    float d = m::DeltaAngle(enterAngle.x, enterAngle.y);
    enterDistSqr = enterDistance * enterDistance;
    facingSign = d >= 0 ? 1.0f : -1.0f;
    enterAngleRef = d > 0 ? enterAngle.x : enterAngle.y;
    enterAngleRange = std::fabs(d);
    float t = m::Repeat360(enterAngle.x - exitAngle);
    exitAngleDelta = facingSign > 0 ? t - 360 : t;
}

void HookPoint::OnStart() {
    // OnCreate may have destroyed the object for lack of a base; such a point must not enter the
    // registry.
    if (IsPendingDestroy() || isRegistered) return;
    if (HookController* controller = HookController::ST().Get()) {
        controller->RegisterHook(*this);
        isRegistered = true;
    } else {
        engine::Log::Warning(gameObject().name() +
                             ": no HookController in the scene; the point is not hookable");
    }
    UpdateShader();
}

void HookPoint::OnDestroy() {
    if (!isRegistered) return;
    if (HookController* controller = HookController::ST().Get()) controller->UnregisterHook(*this);
    isRegistered = false;
}

bool HookPoint::IsPointInside(Vec2 pos) const {
    Vec2 v = pos - transform().position2D();
    if (v.LengthSquared() > enterDistSqr) return false;
    float a = m::DeltaAngle(enterAngleRef, m::Angle(v));
    // Half open: with reference 200 and range 50, angle 200 is inside and 250 is not. A zero range
    // holds no point.
    return a >= 0 && a < enterAngleRange;
}

float HookPoint::ExitT(float angle) const {
    return m::Repeat360(enterAngle.x - angle);
}

// ExitT shrinks as the angle grows, so the test flips with the facing. Facing 1, entry 200, exit
// 340: the limit is 220; angle 230 gives 330 and stays, 340 gives 220 and exits. Facing -1, entry
// 340, exit 200: the limit is 140; angle 300 gives 40 and stays, 199 gives 141 and exits.
bool HookPoint::ShouldExit(Vec2 pos) const {
    float t = ExitT(m::Angle(pos - transform().position2D()));
    float exitT = ExitT(exitAngle);
    return facingSign > 0 ? t <= exitT : t > exitT;
}

void HookPoint::SetInRange(bool range) {
    if (HookBase* base = myBase.Get()) base->SetInRange(range);
}

void HookPoint::SetHooked(bool hooked) {
    if (HookBase* base = myBase.Get()) base->SetHooked(hooked);
}

void HookPoint::UpdateShader() {
    float x = enterAngle.x, y = enterAngle.y;
    // Picks the shorter way round. For (200, 250), a is 310 and b is 50, so the pair is stored
    // swapped as (250, 200) with 50 between.
    float a = x > y ? x - y : x - y + 360;
    float b = 360 - a;
    matcopy._EnterAngle = a < b ? Vec2(x, y) : Vec2(y, x);
    matcopy._AngleBetween = std::min(a, b);
    matcopy._HexTex = hexTex;
    matcopy._LongFade = longFade;
    matcopy._LongDist = longDist;
    matcopy._EdgeFade = edgeFade;
    matcopy._EdgeDist = edgeDist;
    matcopy._HueFade = hueFade;
    matcopy._HueDist = hueDist;
    matcopy._HueAmount = hueAmount;

    engine::ShapeRenderer* sector = squareShaderRenderer.Get();
    if (!sector) return;
    // The fan's points lie 0.5 from the centre, so this scale puts them at enterDistance.
    sector->transform().SetLocalScale(Vec2(2 * enterDistance, 2 * enterDistance));
    // Without a sector shader the arc is drawn as a fan in the renderer's unit square.
    int steps = std::max(1, static_cast<int>(std::ceil(enterAngleRange / 90 * kArcStepsPerQuarter)));
    // A range of 50 gives 5 steps: the centre plus 6 edge points. At least one step avoids
    // dividing by zero.
    std::vector<Vec2> fan{{0, 0}};
    for (int i = 0; i <= steps; ++i)
        fan.push_back(m::Direction(enterAngleRef + enterAngleRange * static_cast<float>(i) / steps) * 0.5f);
    sector->shape = engine::ShapeKind::Polygon;
    sector->points = std::move(fan);
}

// ---------------------------------------------------------------------------------------------
// Hookable

void Hookable::OnCreate() {
    engine::Transform& t = transform();
    // Both scales are read before the scale changes below. With parent scale 2 and local scale 3
    // in x, the width is 6 and the local scale becomes 0.5, so the world scale ends at 1 and the
    // size isn't applied twice.
    float worldX = t.lossyScale().x;
    float localY = t.localScale().y;
    if (auto* sprite = GetComponent<engine::SpriteRenderer>()) {
        sprite->sprite = tiledSprite;
        sprite->drawMode = engine::SpriteDrawMode::Tiled;
        sprite->size = {worldX, localY};
    }
    if (auto* box = GetComponent<engine::BoxCollider>()) box->SetSize({worldX, localY});
    if (worldX != 0) t.SetLocalScale(Vec2(t.localScale().x / worldX, 1));
    // Removes only this component; the resized object stays.
    engine::Destroy(this);
}

}  // namespace korvex
