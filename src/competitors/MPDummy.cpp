/*
 * Replays a recorded run on a runner template stripped of its physics and control. A factory
 * decodes the samples, Build turns the template into a ghost, and StartLoading delivers the
 * samples to RecordLoaded. From then on OnFrame follows the race clock: it glides between samples,
 * and Advance shifts the previous, current and next records by one when a sample falls due.
 * ProcessRecord compares those three to start animations, effects and the hook line. When the
 * samples run out, Finish ranks the ghost and switches it off.
 */
#include "competitors/MPDummy.h"

#include <cmath>
#include <utility>

#include "competitors/MPRecorder.h"
#include "competitors/RecordingAsset.h"
#include "competitors/RecordingCodec.h"
#include "engine/content/ObjectTemplate.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/figure/StickFigure.h"
#include "engine/physics/Body.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/DistanceJoint.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/Layers.h"
#include "engine/physics/SliderJoint.h"
#include "engine/platform/Log.h"
#include "engine/sprites/SpriteRenderer.h"
#include "engine/ui/RichText.h"
#include "persistence/settings/KorvexSettings.h"
#include "race/Game.h"
#include "race/GroundProbe.h"
#include "race/RaceChannels.h"
#include "race/RunnerTrail.h"
#include "race/RunnerTuning.h"
#include "race/SharedParticles.h"
#include "race/StickAnim.h"
#include "race/Stickman.h"

namespace korvex {

namespace {

using engine::Vec2;

constexpr float kHookLineWidth = 0.06f;
// Longer than any rope a course allows; a recorded line is never longer, so the vanish effect
// of a forged one cannot flood the shared particle system.
constexpr long kMaxHookVanishLength = 40;
constexpr float kGhostAlpha = 0.5f;

// Collects before destroying, so the component list is not changed while it is being walked.
template <typename T>
void DestroyAll(engine::GameObject& object) {
    std::vector<T*> found;
    object.GetComponents(found);
    for (T* c : found) engine::Destroy(c);
}

// Skins and trails are other players' choices: ids our content does not know are shown as
// the defaults rather than as a broken figure.
std::string KnownSkin(const std::string& id, const char* fallback) {
    // Without settings there is nothing to check against, and the id passes through as it is.
    const KorvexSettings* settings = KorvexSettings::GetDefaultSettings();
    if (!settings || settings->skinIcons.Find(id)) return id;
    return fallback;
}

std::string KnownTrail(const std::string& id) {
    const KorvexSettings* settings = KorvexSettings::GetDefaultSettings();
    // A skin's id is accepted as a trail id too, so only an id found in neither table falls back.
    if (!settings || settings->trailTemplates.Find(id) || settings->skinIcons.Find(id)) return id;
    return "default_trail";
}

Vec2 Velocity(Vec2 from, Vec2 to, float dt) {
    // Two samples at one time (a frame slower than the sampling) give no step, not NaN.
    return dt > 0 ? (to - from) / dt : Vec2{};
}

}  // namespace

// --- creation ---------------------------------------------------------------------------------

MPDummy* MPDummy::Build(const engine::ObjectTemplateRef& runner, std::shared_ptr<MPDummy> ghost,
                        int drawPosition, bool takeNameAndSkins, std::string* nameOut) {
    // Built under a switched-off holder so that nothing of the runner starts before it is a
    // ghost: the runner's own start-up would take a start slot and build its physics.
    engine::GameObject& holder = engine::GameObject::CreateIn("Ghost Build");
    holder.SetActive(false);
    // Destroys the holder on every way out. On a failed return the half-built runner goes with it;
    // on success the ghost has been moved out by then.
    struct DropHolder {
        engine::GameObject& holder;
        ~DropHolder() { engine::Destroy(&holder); }
    } drop{holder};

    auto made = engine::Instantiate(runner, &holder);
    if (!made) {
        engine::Log::Warning("MPDummy: runner template \"" + runner.address() + "\": " + made.error());
        return nullptr;
    }
    engine::GameObject& object = *made.value();
    Stickman* stickman = object.GetComponent<Stickman>();
    if (!stickman) {
        engine::Log::Warning("MPDummy: runner template \"" + runner.address() + "\" has no Stickman");
        return nullptr;
    }

    // The references are copied while the Stickman still exists, since it is destroyed further
    // down. `ghost` is not attached to any object yet.
    MPDummy& g = *ghost;
    g.myHook = stickman->myHook;
    g.myDizzy = stickman->myDizzy;
    g.characterColor = stickman->characterColor;
    g.headIcon = stickman->headIcon;
    g.playerName = stickman->playerName;
    g.iceBlock = stickman->iceBlock;
    g.bombOrigin = stickman->bombOrigin;
    if (engine::GameObject* boost = object.Find("PS Boost"))
        if (auto* ps = boost->GetComponent<engine::ParticleSystem>())
            g.psBoost = ps->RefTo<engine::ParticleSystem>();
    if (takeNameAndSkins) {
        g.nameTop = stickman->nameTop;
        g.headSpriteResolver = stickman->headSpriteResolver;
        g.bodySpriteResolvers = stickman->bodySpriteResolvers;
        // `nameOut` is an input despite its name: when set, it replaces the template's name and is
        // not written to.
        if (nameOut) g.playerName = *nameOut;
        // The name may come from another player, so it is escaped and any markup in it shows as
        // plain text.
        if (engine::Label* label = g.nameTop.Get()) label->text = engine::EscapeRichText(g.playerName);
    }
    if (engine::Transform* hook = g.myHook.Get()) {
        // The line hangs from where the hook sits on the figure; the line itself is placed in
        // world space every frame, so it is not carried by the ghost.
        engine::GameObject& attach = engine::GameObject::CreateIn("Hook Attach", hook->gameObject().parent());
        attach.transform().SetLocalPosition(hook->localPosition());
        g.myHookAttach = attach.TransformRef();
    }

    // Joints go before the body they act on. Without body and collider the ghost moves only where
    // the recording puts it.
    DestroyAll<engine::FixedJoint>(object);
    DestroyAll<engine::SliderJoint>(object);
    DestroyAll<engine::DistanceJoint>(object);
    DestroyAll<engine::Body>(object);
    DestroyAll<engine::CapsuleCollider>(object);
    if (engine::GameObject* listener = object.Find("Audio Listener")) engine::Destroy(listener);
    engine::Destroy(stickman);
    std::vector<StickAnim*> anims;
    object.GetComponentsInChildren(anims, true);
    // These animation helpers point back at the runner that is being destroyed, so the link is
    // cleared.
    for (StickAnim* anim : anims) anim->stickman.Reset();

    MPDummy* dummy = static_cast<MPDummy*>(object.AddComponent(std::move(ghost)));
    if (engine::GameObject* visual = object.Find("Animation")) {
        // Each position moves the ghost a further 100 layers back: position 0 gives -100, position
        // 1 gives -200. Ghosts therefore do not interleave as long as one figure spans fewer than
        // 100 layers.
        const int offset = -100 * (drawPosition + 1);
        ChangeSpritesLayer(visual->transform(), offset);
        // Our stick figure is drawn by the "Animation" object itself, not by a child sprite.
        if (auto* figure = visual->GetComponent<engine::StickFigure>()) {
            // ChangeSpritesLayer shifts only what lies below the "Animation" object, so its own
            // figure is shifted here, once.
            figure->sortingOrder += offset;
            // A ghost cannot be touched or hit: seen through, it never hides the runners that can.
            figure->alpha = kGhostAlpha;
        }
        if (auto* anim = visual->GetComponent<engine::Animator>())
            dummy->myAnim = anim->RefTo<engine::Animator>();
    }
    // Leaving the switched-off holder is what lets the ghost come alive. It must follow the
    // stripping above, and precede the holder's destruction on return.
    object.SetParent(nullptr, false);
    // The hook becomes a root object of its own, so switching the ghost off does not hide it;
    // Finish does that separately.
    if (engine::Transform* hook = dummy->myHook.Get()) hook->gameObject().SetParent(nullptr, true);
    dummy->StartState("GetReady");
    return dummy;
}

MPDummy* MPDummy::CreateDummy(const engine::ObjectTemplateRef& runner, std::string_view recordingAddress,
                              int position, bool loop, float startTime, float endTime,
                              const std::string& hat_skin, const std::string& body_skin,
                              const std::string& trailId) {
    // Reading and decoding come before Build, so a bad recording leaves no object in the scene. A
    // read error and a decode error end in the same warning.
    auto bytes = ReadRecordingAsset(recordingAddress);
    auto samples = bytes ? recording::Load(bytes.value())
                         : engine::Result<std::vector<MPRecord>>(engine::Failure(bytes.error()));
    if (!samples) {
        engine::Log::Warning("MPDummy: " + samples.error() + "; ghost left out");
        return nullptr;
    }
    MPDummy* ghost = Build(runner, std::make_shared<MPDummy>(), position, false, nullptr);
    if (!ghost) return nullptr;
    // These ids are only stored here. StartUp later builds the trail from trailId.
    ghost->hat_skin = KnownSkin(hat_skin, "stickman_head");
    ghost->body_skin = KnownSkin(body_skin, "stickman_body");
    ghost->trailId = KnownTrail(trailId);
    // The loop settings must be in place before StartLoading, because RecordLoaded uses them to
    // pick the starting sample.
    ghost->loopGhost = loop;
    ghost->startTime = startTime;
    ghost->endTime = endTime;
    ghost->StartLoading(std::move(samples.value()));
    return ghost;
}

MPDummy* MPDummy::CreateDummy(const engine::ObjectTemplateRef& runner, std::vector<uint8_t> bytes,
                              int position, bool loop, float startTime, float endTime, bool hasCustomName,
                              const std::string& customName) {
    auto samples = recording::Load(bytes);
    if (!samples) {
        engine::Log::Warning("MPDummy: " + samples.error() + "; ghost left out");
        return nullptr;
    }
    // Build takes a pointer to a mutable string, so the constant name is copied first.
    std::string name = customName;
    MPDummy* ghost =
        Build(runner, std::make_shared<MPDummy>(), position, true, hasCustomName ? &name : nullptr);
    if (!ghost) return nullptr;
    ghost->loopGhost = loop;
    ghost->startTime = startTime;
    ghost->endTime = endTime;
    ghost->StartLoading(std::move(samples.value()));
    return ghost;
}

void MPDummy::StartLoading(std::vector<MPRecord> samples) {
    // The callback holds a reference, not a raw pointer: a ghost destroyed before its samples
    // arrive is simply skipped.
    auto self = RefTo<MPDummy>();
    RecordingLoaded arrive = [self](const RecordQueue& queue, float start, float end) {
        if (MPDummy* ghost = self.Get()) ghost->RecordLoaded(queue, start, end);
    };
    auto job = MPRecorder::DeliverJob(std::move(samples), std::move(arrive));
    // Loads run on the recorder as the race's other loads do; a scene without one runs it here.
    if (MPRecorder* recorder = MPRecorder::ST().Get())
        recorder->StartRoutine(std::move(job));
    else
        StartRoutine(std::move(job));
}

// The offset is added to each order, so parts keep their order among themselves: 3 and 5 become
// -97 and -95 for an offset of -100. Inactive children are included, so they are right when shown
// later.
void MPDummy::ChangeSpritesLayer(engine::Transform& t, int offset) {
    for (const auto& child : t.gameObject().children()) {
        std::vector<engine::SpriteRenderer*> sprites;
        child->GetComponentsInChildren(sprites, true);
        for (auto* sprite : sprites) sprite->sortingOrder += offset;
        // The stick figure is the ghost's drawing; it moves back with its sprites.
        std::vector<engine::StickFigure*> figures;
        child->GetComponentsInChildren(figures, true);
        for (auto* figure : figures) figure->sortingOrder += offset;
    }
}

void MPDummy::SetSkin(const std::string& hat, const std::string& body, const std::string& trail) {
    hat_skin = KnownSkin(hat, "stickman_head");
    body_skin = KnownSkin(body, "stickman_body");
    engine::SpriteResolver* head = headSpriteResolver.Get();
    if (!head) return;
    head->SetCategoryAndLabel("Hat", KorvexSettings::ItemIdToResolverLabelHat(hat_skin));
    const std::string bodyLabel = KorvexSettings::ItemIdToResolverLabelBody(body_skin);
    // Each body part keeps its own category and changes only its label, so one label dresses the
    // whole body.
    for (auto& ref : bodySpriteResolvers)
        if (auto* resolver = ref.Get()) resolver->SetCategoryAndLabel(resolver->GetCategory(), bodyLabel);
    trailId = KnownTrail(trail);
}

void MPDummy::EnableIceBlock() {
    // OnFrame reads this state: a ghost in ice waits in "Frozen" instead of "GetReady", and the
    // ice goes when the race starts.
    if (engine::GameObject* ice = iceBlock.Get()) ice->SetActive(true);
}

bool MPDummy::IceBlockShown() const {
    const engine::GameObject* ice = iceBlock.Get();
    return ice && ice->activeSelf();
}

// --- start-up ---------------------------------------------------------------------------------

void MPDummy::OnStart() {
    // Goes through a virtual method so that a derived ghost can extend the start-up, as MPBoss
    // does for its bomb template.
    StartUp();
}

void MPDummy::StartUp() {
    if (engine::GameObject* visual = gameObject().Find("Animation")) {
        myVisual = visual->TransformRef();
        // Kept as the reference for mirroring: ProcessRecord sets the scale from it each time
        // instead of negating the current one, so repeated turns cannot pile up.
        visualOriginalScale = {visual->transform().localScale().x, visual->transform().localScale().y};
        if (auto* anim = visual->GetComponent<engine::Animator>()) myAnim = anim->RefTo<engine::Animator>();
    }
    // Searched from the hook itself, because Build has already detached it from the ghost.
    if (engine::Transform* hook = myHook.Get())
        if (engine::GameObject* tip = hook->gameObject().Find("Tip")) myHookTip = tip->TransformRef();
    layerMaskScenario = engine::LayerMask::Of({"Scenario"});
    if (engine::GameObject* holder = gameObject().Find("Trails")) {
        // The template's own trails are removed first, so only the one chosen by trailId remains.
        for (const auto& child : holder->children()) engine::Destroy(child.get());
        RunnerTrail trail = MakeRunnerTrail(*holder, trailId);
        myTrails = std::move(trail.trails);
        myParticles = std::move(trail.particles);
        trailCount = static_cast<int32_t>(myTrails.size());
        particleCount = static_cast<int32_t>(myParticles.size());
    }
}

// --- the recording ------------------------------------------------------------------------------

void MPDummy::RecordLoaded(const RecordQueue& queue, float /*start*/, float end) {
    // With nothing to play, recordLoaded keeps its value and OnFrame goes no further than
    // refreshing the progress.
    if (queue.empty()) return;
    // Playback uses up recordQueue, so the full recording is kept aside for a loop to rewind to.
    originalRecord = queue;
    recordQueue = queue;
    recordLoaded = true;
    previousRecord = MPRecord{};
    record = MPRecord{};
    // The first sample is compared with this blank record. Since its trail is on, a recording that
    // starts with the trail off registers as a change and stops the emitters.
    record.trail = true;
    // The first sample waits as the next one and becomes current on the first Advance, once the
    // clock reaches its time.
    nextRecord = recordQueue.front();
    recordQueue.pop_front();
    transform().SetPosition(engine::Vec3(nextRecord.position, 0));
    // A negative value means not set yet; a finish time given earlier is kept.
    if (finishTime < 0) finishTime = end;
    if (loopGhost) {
        // Race time 0 then maps to startTime, so a loop from 12 to 20 begins at sample time 12.
        timeShift = startTime;
        SetRecordPosition(startTime);
    }
}

void MPDummy::SetRecordPosition(float time) {
    if (originalRecord.empty()) return;
    recordQueue = originalRecord;
    // Skips the samples before `time`. With samples at 0, 1, 2 and 3 and a time of 1.5, the sample
    // at 2 becomes current and the one at 1 previous. One sample is always left, so a time past
    // the end lands on the last one.
    while (recordQueue.size() > 1 && recordQueue.front().time < time) {
        previousRecord = recordQueue.front();
        recordQueue.pop_front();
    }
    record = recordQueue.front();
    recordQueue.pop_front();
    // The next sample is looked at but stays queued: the first advance takes it again, a
    // zero step that the following frame's advance overwrites.
    if (!recordQueue.empty()) nextRecord = recordQueue.front();
    transform().SetPosition(engine::Vec3(record.position, 0));
}

// --- every frame --------------------------------------------------------------------------------

void MPDummy::OnFrame() {
    RefreshProgress();
    if (!recordLoaded || hasFinished) return;
    if (Game::gameTime() <= 0) {
        // Passing `true` keeps a pose that is already playing from restarting each frame.
        StartState(IceBlockShown() ? "Frozen" : "GetReady", true);
        return;
    }
    if (IceBlockShown()) iceBlock->SetActive(false);
    // The shift turns race time into recording time for a loop; other ghosts use the race clock
    // directly.
    const float t = Game::gameTime() + (loopGhost ? timeShift : 0.0f);
    const float dt = engine::Time::Delta();
    // At most one sample is taken per frame, so the jump, landing or stun it may hold is not
    // skipped over after a long frame.
    if (nextRecord.time <= t) {
        if (!Advance()) {
            // The last sample is the recorded finish: the run ends at its time, not one sample
            // early. A lone sample is no run and never finishes.
            if (originalRecord.size() > 1) Finish();
            return;
        }
    } else {
        // Between samples the ghost moves by velocity times frame time: 5 units per second over
        // 0.02 seconds is 0.1. Each new sample sets the exact position again, so the error does
        // not build up.
        transform().SetPosition(engine::Vec3(transform().position2D() + positionIncrement * dt, 0));
    }
    // Drawn after the move, because the line starts at a point that travels with the ghost.
    if (isHooking) DrawHook(dt);
}

bool MPDummy::Advance() {
    previousRecord = record;
    record = nextRecord;
    // The last sample is already in `record` at this point, and Finish takes its position from
    // there.
    if (recordQueue.empty()) return false;
    nextRecord = recordQueue.front();
    recordQueue.pop_front();
    // A loop whose stretch is empty or runs backwards would jump back every frame; it then
    // plays on like any ghost.
    if (loopGhost && nextRecord.time > endTime && endTime > startTime) {
        SetRecordPosition(startTime);
        // Keeps the clock in step with the rewind. For a stretch from 12 to 20 the shift drops
        // from 12 to 4, so race time 8 reads as 12 rather than 20.
        timeShift -= endTime - startTime;
    }
    ProcessRecord(previousRecord, record, nextRecord);
    return true;
}

// Does nothing without an animator, so callers need not check for one.
void MPDummy::StartState(const char* state, bool unlessPlaying) const {
    engine::Animator* anim = myAnim.Get();
    if (!anim || (unlessPlaying && anim->IsInState(state))) return;
    anim->Play(state);
}

// `current` is passed by value because step 1 changes it. Most effects compare it with `previous`,
// so they fire once on a change and not on every sample.
void MPDummy::ProcessRecord(const MPRecord& previous, MPRecord current, const MPRecord& next) {
    const Game* game = Game::ST().Get();
    const bool laps = game && game->totalLaps != 0;

    // 1. The event marker is consumed here; the stored sample keeps it, so the next sample
    // sees its predecessor as stunned.
    if (current.IsEvent()) {
        // One marker serves two kinds of race: with laps it counts a lap, otherwise it means the
        // key was taken.
        if (laps) {
            ++lapCount;
        } else {
            if (const auto& take = RaceChannels::Get().takeKeyAsGhost) take(transform());
            // Set even when no course part listens for the key.
            hasKey = true;
        }
        // Cleared so that the marker does not start the stun effects in step 10.
        current.dizzy = false;
        current.invulnerable = false;
    }

    // 2. Position and velocity.
    transform().SetPosition(engine::Vec3(current.position, 0));
    positionIncrement = Velocity(current.position, next.position, next.time - current.time);

    // 3. Facing.
    const bool f = current.facingLeft != current.wall;
    if (engine::Transform* visual = myVisual.Get()) {
        visual->SetLocalScale(
            engine::Vec3(f ? -visualOriginalScale.x : visualOriginalScale.x, visualOriginalScale.y, 0));
        const engine::Vec3 p = visual->localPosition();
        // The figure sits off-centre, so its offset is mirrored together with its scale.
        visual->SetLocalPosition(engine::Vec3(f ? runner::kFigureOffset : -runner::kFigureOffset, p.y, 0));
    }
    facingLeft = f;

    // 4. Slope under the ghost.
    groundSlope = ProbeGround(current.position, current.facingLeft, layerMaskScenario).slope;

    // 5-8. Animation states.
    if (current.tyro != previous.tyro) StartState(current.tyro ? "Tyro" : "Movement");
    if (current.wall != previous.wall) StartState(current.wall ? "Wall" : "Movement");
    SharedParticles* shared = SharedParticles::ST().Get();
    if (current.jump && !previous.jump) {
        // Both samples are checked because the ghost may have left the ground or wall between
        // them. With neither touching, it is a jump in the air.
        if (current.grounded || previous.grounded || current.wall || previous.wall) {
            StartState("Jump");
            OnJump(false);
        } else {
            StartState("Jump 2");
            OnJump(true);
        }
        if (shared)
            if (auto* smoke = shared->smokeL.Get()) smoke->Emit(1, current.position, 0, smoke->startColor);
    }
    if (current.grounded && !previous.grounded) {
        StartState("Movement");
        OnLand();
    }

    // 9-10. Boost and stun.
    if (current.boosting != previous.boosting)
        if (auto* ps = psBoost.Get()) current.boosting ? ps->Play() : ps->Stop();
    if (current.dizzy != previous.dizzy) {
        if (current.dizzy) {
            StartState("Dizzy");
            if (engine::Transform* dizzy = myDizzy.Get()) dizzy->gameObject().SetActive(true);
            if (shared)
                if (auto* boom = shared->explosionParticles.Get())
                    boom->Emit(1, current.position, 0, boom->startColor);
        } else {
            StartState("Movement");
            if (engine::Transform* dizzy = myDizzy.Get()) dizzy->gameObject().SetActive(false);
        }
    }

    // 11. Animator parameters.
    if (engine::Animator* anim = myAnim.Get()) {
        anim->SetFloat("Speed", current.animationSpeed);
        anim->SetBool("Grounded", current.grounded);
        anim->SetBool("Hook", current.hook);
    }

    // 12. Hook line.
    const bool h = current.hook && previous.hook;
    if (h != isHooking) {
        engine::Transform* hook = myHook.Get();
        // Read before the scale is reset below, since the vanish effect needs the length the line
        // had.
        const float length = hook ? hook->localScale().x : 0.0f;
        if (hook) {
            hook->SetLocalScale(engine::Vec3(0, 0.1f, 0));
            hook->gameObject().SetActive(next.hook);
        }
        isHooking = h;
        if (!h && hook) {
            // The length is negative when facing left, hence the absolute value. A line of 3.4
            // rounds to 3 and gives 6 puffs, half a unit apart, from 0 to 2.5 along the line.
            long n = std::lround(std::nearbyint(std::fabs(length)));
            n = std::min(n, kMaxHookVanishLength);
            Vec2 d = hook->right();
            // DrawHook turns the line by 180 degrees when facing left, so the axis is flipped back
            // to point toward the hooked end.
            if (f) d = -d;
            if (shared)
                if (auto* vanish = shared->hookVanish.Get())
                    for (long k = 0; k < 2 * n; ++k)
                        vanish->Emit(1, hook->position2D() + d * (0.5f * static_cast<float>(k)),
                                     90 - engine::math::Angle(d), characterColor);
        }
    }
    if (h)
        hookIncrement =
            next.hook ? Velocity(current.hookPos, next.hookPos, next.time - current.time) : Vec2{};

    // 13. Hook-point highlights for the watched ghost.
    if (isSimulatedAsPlayer) SimulateHooks();

    // 14. Trail.
    if (current.trail != previous.trail) {
        for (auto& ref : myTrails)
            if (auto* trail = ref.Get()) trail->emitting = current.trail;
        for (auto& ref : myParticles)
            if (auto* ps = ref.Get()) current.trail ? ps->Play() : ps->Stop();
    }

    // 16. Tilt toward the ground.
    Tilt(engine::Time::Delta());
}

void MPDummy::Finish() {
    // May be null; the trails then become root objects. They must leave the ghost before it is
    // switched off, or they would disappear with it.
    engine::GameObject* parent = gameObject().parent();
    // The trail fades where it is rather than vanishing with the ghost.
    for (auto& ref : myTrails)
        if (auto* trail = ref.Get()) {
            trail->emitting = false;
            trail->gameObject().SetParent(parent, true);
        }
    for (auto& ref : myParticles)
        if (auto* ps = ref.Get()) {
            ps->Stop();
            ps->gameObject().SetParent(parent, true);
        }
    // Advance returned before ProcessRecord could place the last sample, so the position is set
    // here.
    transform().SetPosition(engine::Vec3(record.position, 0));
    // Placed by its time among all finishers. Left at 0, every finished ghost would tie for first.
    Game* game = Game::ST().Get();
    if (game) game->PlaceFinisher(*this);
    // Set between the two game calls, so the rank update already sees this ghost as finished.
    hasFinished = true;
    if (game) game->UpdatePlayerRank();
    if (engine::Transform* hook = myHook.Get()) hook->gameObject().SetActive(false);
    gameObject().SetActive(false);
    // Called last, so the listener finds the ghost placed, ranked and switched off.
    if (onFinish) onFinish();
}

void MPDummy::Tilt(float dt) {
    engine::Transform* visual = myVisual.Get();
    if (!visual) return;
    // A jumping ghost turns back upright whatever the ground below it.
    float target = record.jump ? 0.0f : groundSlope * runner::kTiltPerSlope;
    // The figure is mirrored when facing left, so the same slope needs the opposite angle.
    if (record.facingLeft) target = -target;
    const float current = visual->localRotation();
    // Turns at a limited speed along the shorter way round, and leaves differences within the
    // settled range alone.
    if (std::fabs(engine::math::DeltaAngle(current, target)) > runner::kTiltSettled)
        visual->SetLocalRotation(engine::math::MoveTowardsAngle(current, target, runner::kTiltSpeed * dt));
}

void MPDummy::DrawHook(float dt) {
    engine::Transform* hook = myHook.Get();
    engine::Transform* attach = myHookAttach.Get();
    if (!hook || !attach) return;
    const Vec2 a = attach->position2D();
    const Vec2 tip = record.hookPos + hookIncrement * dt;
    const Vec2 span = tip - a;
    const float length = span.Length();
    hook->SetPosition(engine::Vec3(a, 0));
    // The half turn and the negative length cancel out, so the line still reaches the tip but is
    // drawn mirrored. For a span of (3, 4) the length is 5 at about 53 degrees; facing left it is
    // -5 at about 233.
    hook->SetRotation(engine::math::Angle(span) + (record.facingLeft ? 180.0f : 0.0f));
    hook->SetLocalScale(engine::Vec3(record.facingLeft ? -length : length, kHookLineWidth, 0));
    if (engine::Transform* head = myHookTip.Get()) {
        // The head keeps its size whatever the line's; a zero-length line has no head to draw.
        if (length > 0)
            head->SetLocalScale(engine::Vec3(1 / length, 1 / kHookLineWidth, 0));
        else
            head->SetLocalScale(engine::Vec3(0, 0, 0));
    }
}

void MPDummy::SimulateHooks() {
    const RaceChannels& links = RaceChannels::Get();
    // isHookingSim is the last state handled here, so a held point hears of a catch or a release
    // once.
    if (isHooking != isHookingSim) {
        if (engine::Component* held = hookInRange.Get()) links.ghostSetHooked(*held, isHooking);
        isHookingSim = isHooking;
    }
    // No search runs while hooked, so the point being held stays the one that is told of the
    // release.
    if (isHooking || !links.ghostHookInRange) return;
    engine::Component* found = links.ghostHookInRange(transform().position2D(), facingLeft ? -1.0f : 1.0f);
    engine::Component* held = hookInRange.Get();
    // The old highlight goes off before the new one comes on, so this ghost lights at most one
    // point. Finding the same point again changes nothing.
    if (found && found != held) {
        if (held) links.ghostSetInRange(*held, false);
        links.ghostSetInRange(*found, true);
        hookInRange = found->RefTo<engine::Component>();
    } else if (!found && held) {
        links.ghostSetInRange(*held, false);
        hookInRange.Reset();
    }
}

}  // namespace korvex
