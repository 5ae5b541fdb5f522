/*
 * Turns the Animator's current states into a posed skeleton and draws it, with its clothing, as
 * strokes, discs and vector shapes. Draw drives the work: it culls, samples the pose through
 * CurrentPose and LayerPose, places the skeleton in the world, gathers looks with CollectDress,
 * then draws from back to front. OnLateFrame advances hookWeight_, which CurrentPose only reads,
 * so asking for a pose several times a frame does not speed up the hook arm. The pose set and the
 * library are looked up on demand, and looks are held as raw pointers that each unculled Draw
 * gathers again.
 */
#include "engine/figure/StickFigure.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "engine/anim/Animator.h"
#include "engine/content/Content.h"
#include "engine/content/FieldCodecs.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/platform/Log.h"
#include "engine/render/DrawList.h"
#include "engine/sprites/ObjectPath.h"
#include "engine/sprites/SpriteLibraryHolder.h"
#include "engine/sprites/SpriteResolver.h"
#include "engine/sprites/VectorShape.h"

namespace engine {

namespace {

using ParameterType = AnimatorController::ParameterType;

constexpr std::string_view kHatCategory = "Hat";
constexpr std::string_view kBodyCategory = "Body";
// The hook arm eases in and out instead of snapping when the rope is thrown or let go.
constexpr float kHookBlendSeconds = 0.1f;
// Far limbs darker, so crossing arms and legs stay readable in one flat colour.
constexpr float kBackShade = 0.72f;
// Where the eye sits on the head and how big it is, in head radii.
constexpr Vec2 kEyeAt{0.45f, 0.15f};
constexpr float kEyeRadius = 0.2f;
// Index of an angle, in degrees, within StickChannels. It must follow the order ToChannels writes,
// or LayerPose would wrap the wrong channel.
constexpr int kSpinChannel = 12;

// True only if the parameter exists with exactly this type. Callers check it before GetBool or
// GetFloat, so a controller without "Hook" or "Speed" still works.
bool Has(const Animator& animator, std::string_view name, ParameterType type) {
    const auto& controller = animator.controllerData();
    if (!controller) return false;
    const int i = controller->FindParameter(name);
    return i >= 0 && controller->parameters()[static_cast<size_t>(i)].type == type;
}

Color Shade(Color c, float k) {
    return {c.r * k, c.g * k, c.b * k, c.a};
}

}  // namespace

void StickFigure::OnEnable() {
    link_.Connect();
}

void StickFigure::OnDisable() {
    link_.Disconnect();
}

void StickFigure::OnLateFrame() {
    // Repeats the call made in OnEnable on every late frame, so Connect has to tolerate an
    // existing connection.
    link_.Connect();
    const Animator* animator = GetComponent<Animator>();
    const bool hooking = animator && Has(*animator, "Hook", ParameterType::Bool) && animator->GetBool("Hook");
    // The weight moves linearly: a delta of 0.02 s changes it by 0.02 / 0.1 = 0.2, so a full reach
    // or release takes five such frames.
    hookWeight_ = math::MoveTowards(hookWeight_, hooking ? 1.0f : 0.0f, Time::Delta() / kHookBlendSeconds);
}

// The keys are kept per figure and never cleared, so a repeated problem is logged once even though
// Draw meets it each frame.
void StickFigure::WarnOnce(const std::string& key, const std::string& what) {
    if (!warned_.insert(key).second) return;
    Log::Warning("StickFigure on \"" + ObjectPath(gameObject()) + "\": " + what);
}

// Caches the result per address, failures included: posesTried_ is set before loading, so a bad
// address logs one error and is not retried until `poses` changes. posesLoaded_ tells "never
// tried" apart from "tried an empty address".
const StickPoseSet* StickFigure::PoseSet() {
    if (posesLoaded_ && posesTried_ == poses) return poseSet_;
    posesLoaded_ = true;
    posesTried_ = poses;
    poseSet_ = nullptr;
    if (poses.empty()) return nullptr;
    auto loaded = Content::LoadAsset<StickPoseSet>(poses);
    if (loaded)
        poseSet_ = loaded.value();
    else
        Log::Error("StickFigure on \"" + ObjectPath(gameObject()) +
                   "\": poses did not load, it stands still: " + loaded.error());
    return poseSet_;
}

// Names the library that Library() picks, for warnings. Both must keep the same order of
// precedence, or the message would blame the wrong library.
std::string StickFigure::LibraryAddress() const {
    if (!library.empty()) return library;
    if (auto* holder = gameObject().GetComponentInParent<SpriteLibraryHolder>()) return holder->library;
    return std::string(kDefaultSpriteLibrary);
}

const SpriteLibrary* StickFigure::Library() {
    if (!library.empty()) return librarySlot_.Get(library, "StickFigure", &gameObject());
    if (auto* holder = gameObject().GetComponentInParent<SpriteLibraryHolder>()) return holder->Library();
    return librarySlot_.Get(kDefaultSpriteLibrary, "StickFigure", &gameObject());
}

// Returns null without a library, without even a fallback variant, or when the variant is an
// image, since only vector looks can be drawn here.
const VectorLook* StickFigure::FromField(std::string_view category, const std::string& skin) {
    const SpriteLibrary* lib = Library();
    if (!lib) return nullptr;
    const SpriteVariant* v = lib->Find(category, skin);
    if (!v) {
        v = lib->Fallback(category);
        // The key joins category and skin, so changing to another missing skin warns again.
        WarnOnce(std::string(category) + "\n" + skin,
                 "no " + std::string(category) + " skin \"" + skin + "\" in sprite library \"" +
                     LibraryAddress() + "\"; showing \"" + (v ? v->label : std::string()) + "\"");
    }
    return v && v->sprite.empty() ? &v->look : nullptr;
}

void StickFigure::CollectDress(Dress& dress) {
    dress.hat = nullptr;
    dress.body.clear();
    resolvers_.clear();
    gameObject().GetComponentsInChildren<SpriteResolver>(resolvers_);
    bool hatSelector = false;
    bool bodySelector = false;
    // A resolver counts as a selector before its variant is checked. An enabled one with a missing
    // or image variant therefore still suppresses hatSkin or bodySkin, and nothing is drawn twice.
    for (SpriteResolver* r : resolvers_) {
        if (!r->enabled() || r->GetCategory().empty()) continue;
        const bool isHat = r->GetCategory() == kHatCategory;
        (isHat ? hatSelector : bodySelector) = true;
        const SpriteVariant* v = r->Variant();
        // Image variants belong to the resolver's own SpriteRenderer, which draws itself.
        if (!v || !v->sprite.empty()) continue;
        // Body looks stack in the order found, while only the first usable hat is kept.
        if (!isHat)
            dress.body.push_back(&v->look);
        else if (!dress.hat)
            dress.hat = &v->look;
    }
    if (!hatSelector) dress.hat = FromField(kHatCategory, hatSkin);
    if (!bodySelector)
        if (const VectorLook* look = FromField(kBodyCategory, bodySkin)) dress.body.push_back(look);
}

// Lays one state's track over `below`. A state without a track returns `below` unchanged, so an
// upper layer can idle in an unnamed pose without disturbing the lower ones.
StickChannels StickFigure::LayerPose(const StickPoseSet& set, const StickChannels& below,
                                     std::string_view state, float normalizedTime, bool loop,
                                     float speed) const {
    const StickPoseTrack* track = set.Find(state);
    if (!track) return below;
    StickChannels c = ToChannels(track->Sample(normalizedTime, loop));
    // Below fullSpeed the slow track is mixed in, at the same normalized time so the strides stay
    // in phase. With fullSpeed 8 and speed 2 its share is 1 - 2/8 = 0.75; a negative speed counts
    // as 0 and gives the slow track alone.
    if (!track->slowTrack.empty() && track->fullSpeed > 0 && speed < track->fullSpeed) {
        const StickPoseTrack* slow = set.Find(track->slowTrack);
        if (slow && slow != track)
            c = Mix(c, ToChannels(slow->Sample(normalizedTime, true)),
                    1 - std::max(speed, 0.0f) / track->fullSpeed);
    }
    // A finished flip ends at 360: blending that toward an upright 0 would turn the figure once more.
    c[kSpinChannel] = math::DeltaAngle(0, c[kSpinChannel]);
    // Only the channels of the track's own bones are replaced; the others keep the values of the
    // layers below.
    return Mix(below, c, 1, ChannelsOf(track->bones));
}

StickPose StickFigure::CurrentPose() {
    StickPose standing;
    standing.ground = 1;
    const StickPoseSet* set = PoseSet();
    const Animator* animator = GetComponent<Animator>();
    if (!set || !animator) return standing;

    const float speed = Has(*animator, "Speed", ParameterType::Float) ? animator->GetFloat("Speed") : 1.0f;
    StickChannels out = ToChannels(standing);
    // Layers run from the bottom up, each starting from the result so far. In a cross-fade both
    // states are laid over the same `out` before mixing, so bones that neither one drives stay
    // put.
    for (int layer = 0; layer < animator->layerCount(); ++layer) {
        const AnimatorBlend blend = animator->GetBlend(layer);
        const AnimatorStateInfo& to = blend.to;
        const StickChannels toPose = LayerPose(*set, out, to.name, to.normalizedTime, to.loop, speed);
        if (blend.weight >= 1) {
            out = toPose;
            continue;
        }
        const AnimatorStateInfo& from = blend.from;
        out =
            Mix(LayerPose(*set, out, from.name, from.normalizedTime, from.loop, speed), toPose, blend.weight);
    }
    // Applied after all layers, so it overrides them on the hook track's bones. Sampling at time 0
    // makes the reach a fixed pose, eased only by hookWeight_.
    if (hookWeight_ > 0 && set->Find(set->hookTrack))
        out = Mix(out, LayerPose(*set, out, set->hookTrack, 0, false, speed), hookWeight_);
    return FromChannels(out);
}

StickSkeleton StickFigure::Skeleton() {
    return BuildSkeleton(CurrentPose(), proportions, lineWidth).Placed(transform().WorldPose());
}

void StickFigure::Draw(DrawList& list, const View& view) {
    if (alpha <= 0) return;
    const Pose2D world = transform().WorldPose();
    // Square root of the area scale, giving one stroke width under uneven scaling: 2 by 0.5 yields
    // 1. The absolute value keeps a mirrored figure, whose cross product is negative, from being
    // dropped.
    const float scale = std::sqrt(std::fabs(Vec2::Cross(world.axisX, world.axisY)));
    if (scale <= 0) return;
    // A raised hat or a flip stays within about three units of the feet.
    const float reach = 3.0f * std::max(world.axisX.Length(), world.axisY.Length());
    // Culling comes before any pose sampling or library lookup, so a figure out of view costs
    // little. The larger axis sets the margin: at scale 2 it is 6 units on each side.
    const Rect visible = view.VisibleWorld();
    if (world.origin.x + reach < visible.x || world.origin.x - reach > visible.x + visible.width ||
        world.origin.y + reach < visible.y || world.origin.y - reach > visible.y + visible.height)
        return;

    const StickSkeleton s = BuildSkeleton(CurrentPose(), proportions, lineWidth).Placed(world);
    CollectDress(dress_);

    Color bone = characterColor;
    Color headFill = characterColor;
    // The first body look with a visible colour wins, separately for bones and head; a hat's
    // headColor then overrides the head.
    for (const VectorLook* p : dress_.body)
        if (p->boneColor.a > 0) {
            bone = p->boneColor;
            break;
        }
    for (const VectorLook* p : dress_.body)
        if (p->headColor.a > 0) {
            headFill = p->headColor;
            break;
        }
    if (dress_.hat && dress_.hat->headColor.a > 0) headFill = dress_.hat->headColor;

    const Color flash = flashColor;
    const float opacity = math::Clamp01(alpha);
    // The flash is added, not blended: a channel of 0.2 with flash 1 at alpha 0.5 becomes 0.7,
    // capped at 1. Opacity scales alpha alone.
    auto finish = [&](Color c) {
        return Color{std::min(1.0f, c.r + flash.r * flash.a), std::min(1.0f, c.g + flash.g * flash.a),
                     std::min(1.0f, c.b + flash.b * flash.a), c.a * opacity};
    };

    const DrawKey key = DrawKey::World(sortingLayer, sortingOrder);
    Stroke stroke;
    stroke.width = lineWidth * scale;
    stroke.join = LineJoin::Round;
    stroke.cap = LineCap::Round;

    auto shapes = [&](const std::vector<VectorShape>& group, const Pose2D& frame) {
        for (const VectorShape& shape : group) {
            ShapeDraw shapeDraw = ShapeDraw::Of(shape);
            shapeDraw.fillColor =
                finish(shape.tinted ? Multiply(shape.fillColor, characterColor) : shape.fillColor);
            shapeDraw.lineColor =
                finish(shape.tinted ? Multiply(shape.lineColor, characterColor) : shape.lineColor);
            DrawVectorShape(list, key, shapeDraw, frame, view);
        }
    };
    // Legs run on to the tip, which forms the foot; arms stop at the end point and get a disc for
    // a hand. Its radius of 0.62 widths exceeds the line's half width of 0.5, so it shows as a
    // slight bulge.
    auto limb = [&](const StickLimb& l, bool leg, Color c) {
        const Vec2 points[4] = {l.root, l.joint, l.end, l.tip};
        list.Polyline(key, std::span<const Vec2>(points, leg ? 4 : 3), stroke, c);
        if (!leg) list.FillCircle(key, l.end, stroke.width * 0.62f, c);
    };

    const Pose2D headFrame = s.HeadFrame();
    const Pose2D spineFrame = s.SpineFrame();
    const Color back = finish(Shade(bone, kBackShade));
    const Color front = finish(bone);

    // Everything shares one key, so overlap rests on the order of these calls: back shapes and far
    // limbs first, then spine, clothing and near leg, then the head.
    for (const VectorLook* p : dress_.body) shapes(p->backShapes, spineFrame);
    if (dress_.hat) shapes(dress_.hat->backShapes, headFrame);
    limb(s.legBack, true, back);
    limb(s.armBack, false, back);
    const Vec2 spine[2] = {s.hip, s.neck};
    list.Polyline(key, spine, stroke, front);
    for (const VectorLook* p : dress_.body) shapes(p->shapes, spineFrame);
    limb(s.legFront, true, front);
    const float headRadius = s.HeadRadius();
    list.FillCircle(key, s.head, headRadius, finish(headFill));
    if (eyeColor.a > 0)
        list.FillCircle(key, headFrame.Apply(kEyeAt), headRadius * kEyeRadius, finish(eyeColor));
    // The hat follows the head and eye so that it can cover them, and the near arm comes last so
    // that it passes in front of both.
    if (dress_.hat) shapes(dress_.hat->shapes, headFrame);
    limb(s.armFront, false, front);
}

}  // namespace engine
