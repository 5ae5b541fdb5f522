/*
 * Moves one runner through the race as a state machine shared by three steps. The input setters
 * store requests; the frame step turns them into commands, jumps, boosts and timers. The status
 * step then probes the surroundings, decides whether the runner is on ground, wall, ledge or zip
 * line, and poses the figure. The physics step turns that state into forces on the body. The steps
 * talk through member flags and game-time stamps, so each may see values that another wrote a step
 * earlier, and several checks count on this.
 */
#include "race/Stickman.h"

#include <cmath>

#include "engine/content/Content.h"
#include "engine/content/ObjectTemplate.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Layers.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/Log.h"
#include "engine/sprites/SpriteRenderer.h"
#include "engine/sprites/TrailSkin.h"
#include "engine/ui/RichText.h"
#include "persistence/save/KorvexSave.h"
#include "persistence/save/SaveGameManager.h"
#include "persistence/settings/KorvexSettings.h"
#include "race/Game.h"
#include "race/GroundProbe.h"
#include "race/RaceChannels.h"
#include "race/RunnerTrail.h"
#include "race/RunnerTuning.h"
#include "race/SharedParticles.h"
#include "race/StatsTracker.h"
#include "race/StickAnim.h"
#include "race/TilesController.h"

namespace korvex {

namespace {

using engine::Vec2;
using engine::math::Sign;
using namespace runner;

const Vec2 kDown{0, -1};

// Without a tiles controller every point reads as no tile, so only tagged colliders mark surfaces.
TileType TileAt(Vec2 p) {
    TilesController* tiles = TilesController::ST().Get();
    return tiles ? tiles->GetTileType(p.x, p.y, 0) : TileType::none;
}

engine::Color Blend(engine::Color a, engine::Color b, float t) {
    using engine::math::Lerp;
    return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Creation

void Stickman::OnCreate() {
    FindParts();
    ShareFlash();
    DetachHook();
    MakeTrails();
    layerMaskScenario = engine::LayerMask::Of({"Scenario"});
    layerMaskPassthrough = engine::LayerMask::Of({"Passthrough"});
    PlaceOnStartSlot();
    skills.Calculate();
}

// Each part is optional: a missing component or child leaves its reference untouched, and the
// steps below test a reference before using it.
void Stickman::FindParts() {
    engine::GameObject& self = gameObject();
    if (auto* body = self.GetComponent<engine::Body>()) myRB = body->RefTo<engine::Body>();
    if (auto* grip = self.GetComponent<engine::FixedJoint>()) myGripJoint = grip->RefTo<engine::FixedJoint>();
    if (auto* slider = self.GetComponent<engine::SliderJoint>())
        mySliderJoint = slider->RefTo<engine::SliderJoint>();
    if (auto* rope = self.GetComponent<engine::DistanceJoint>())
        myDistanceJoint = rope->RefTo<engine::DistanceJoint>();
    if (engine::GameObject* visual = self.Find("Animation")) {
        myVisual = visual->TransformRef();
        if (auto* anim = visual->GetComponent<engine::Animator>()) myAnim = anim->RefTo<engine::Animator>();
        if (auto* stickAnim = visual->GetComponent<StickAnim>()) myStickAnim = stickAnim->RefTo<StickAnim>();
        // LateUpdateMe uses this x scale for y as well and negates it to mirror the figure, so a
        // figure with unequal x and y scales would lose its y scale.
        visualBaseScale = visual->transform().localScale().x;
    }
    if (engine::Transform* hook = myHook.Get())
        if (engine::GameObject* tip = hook->gameObject().Find("Tip")) myHookTip = tip->TransformRef();
    if (engine::GameObject* boost = self.Find("PS Boost"))
        if (auto* ps = boost->GetComponent<engine::ParticleSystem>())
            psBoost = ps->RefTo<engine::ParticleSystem>();
}

void Stickman::ShareFlash() {
    std::vector<engine::StickFigure*> figures;
    gameObject().GetComponentsInChildren(figures, true);
    flashFigures_.clear();
    for (auto* figure : figures) {
        figure->flashColor = flashMaterial.color;
        flashFigures_.push_back(figure->RefTo<engine::StickFigure>());
    }
    // Alpha 0 means that no colour was chosen; the hook's sprite colour then becomes the figures'
    // colour too.
    if (characterColor.a == 0)
        if (engine::Transform* hook = myHook.Get())
            if (auto* sprite = hook->gameObject().GetComponent<engine::SpriteRenderer>())
                characterColor = sprite->color;
    for (auto* figure : figures) figure->characterColor = characterColor;
}

void Stickman::DetachHook() {
    engine::Transform* hook = myHook.Get();
    if (!hook) return;
    // The attach object takes over the hook's place under its old parent. It must be made before
    // the hook moves, because it copies the hook's parent and local pose.
    engine::GameObject& attach = engine::GameObject::CreateIn("Hook Attach", hook->gameObject().parent());
    attach.transform().SetLocalPosition(hook->localPosition());
    attach.transform().SetLocalRotation(hook->localRotation());
    attach.transform().SetLocalScale(hook->localScale());
    myHookAttach = attach.TransformRef();
    // The rope is placed every frame by the hook step; carried by the runner it would swing twice.
    hook->gameObject().SetParent(gameObject().parent(), true);
}

void Stickman::MakeTrails() {
    engine::GameObject* holder = gameObject().Find("Trails");
    if (!holder) return;
    // The player's saved trail has to replace trailId before the trail is built from it; other
    // runners keep the id they were given.
    if (isMainPlayer)
        if (auto* manager = VelmorLib::Saving::SaveGameManager::Instance())
            if (auto* save = manager->GetSaveGame<KorvexSave>())
                if (auto equipped = save->GetData("trail_equipped")) trailId = *equipped;
    RunnerTrail trail = MakeRunnerTrail(*holder, trailId);
    myTrails = std::move(trail.trails);
    myParticles = std::move(trail.particles);
    // Counted from the members, because the lists in `trail` have just been moved away.
    trailCount = static_cast<int32_t>(myTrails.size());
    particleCount = static_cast<int32_t>(myParticles.size());
}

void Stickman::PlaceOnStartSlot() {
    // Ghosts, and runners in a scene without a Game, stay where they were created.
    if (IsGhost()) return;
    Game* game = Game::ST().Get();
    if (!game) return;
    transform().SetPosition(engine::Vec3(game->GetPlayerStartPosition(position), 0));
}

void Stickman::OnStart() {
    if (Game* game = Game::ST().Get()) {
        game->onGameStart.Subscribe(*this,
                                    [](Stickman& runner) { runner.CrossFade("Movement", kAnimationFade); });
    }
    // A template field is replaced only when the named content exists; otherwise it keeps what it
    // held.
    for (auto [field, name] :
         {std::pair{&bombaTemplate, "templates/Bombinha"}, std::pair{&missileTemplate, "templates/Missil"},
          std::pair{&serraTemplate, "templates/Saw"}})
        if (engine::Content::Exists(name)) *field = engine::ObjectTemplateRef(name);
    // Must come before the label and the skins, since it may replace the name and both skin ids
    // they use.
    ReadSaveData();
    // Names come from other players: never read as markup.
    if (engine::Label* label = nameTop.Get()) label->text = engine::EscapeRichText(playerName);
    DressSkins();
}

// Only the player's runner reads the save. Each value is replaced only if the save holds it, so
// the values set beforehand act as defaults.
void Stickman::ReadSaveData() {
    if (!isMainPlayer) return;
    auto* manager = VelmorLib::Saving::SaveGameManager::Instance();
    auto* save = manager ? manager->GetSaveGame<KorvexSave>() : nullptr;
    if (!save) return;
    if (auto hat = save->GetData("head_skin_equipped")) hat_skin = *hat;
    if (auto body = save->GetData("body_skin_equipped")) body_skin = *body;
    if (auto name = save->GetData("DisplayName")) playerName = *name;
}

void Stickman::DressSkins() {
    if (auto* head = headSpriteResolver.Get())
        head->SetCategoryAndLabel("Hat", KorvexSettings::ItemIdToResolverLabelHat(hat_skin));
    std::string bodyLabel = KorvexSettings::ItemIdToResolverLabelBody(body_skin);
    // Every body part keeps its own category and takes the same label, so one skin id dresses them
    // all.
    for (auto& ref : bodySpriteResolvers)
        if (auto* body = ref.Get()) body->SetCategoryAndLabel(body->GetCategory(), bodyLabel);
}

// ---------------------------------------------------------------------------------------------
// Input

void Stickman::MovementInput(float horizontal) {
    // Input that arrives while blocked is dropped, and the last stored value stays; UpdateMe uses
    // it again after unblocking unless a new one replaces it.
    if (!inputBlocked) inputX = horizontal;
}

void Stickman::JumpInput(bool input) {
    if (!inputBlocked) jumpInput = input;
}

void Stickman::FireInput(bool input) {
    if (!inputBlocked) fireInput = input;
}

// UpdateMe does not touch movHorizontal while input is blocked, so the zero set here lasts until
// other code writes it, and the running branch of FixedUpdateMe brakes.
void Stickman::SetInputBlocked(bool blocked) {
    inputBlocked = blocked;
    movHorizontal = 0;
}

// ---------------------------------------------------------------------------------------------
// Frame step

void Stickman::UpdateMe() {
    float time = engine::Time::GameTime();
    float dt = engine::Time::Delta();

    if (!inputBlocked) {
        // A boost request is used up by one frame. It also ends a hit, and the immunity test comes
        // after HitRecover so that it sees the state the recovery left.
        movBoost = boostInput;
        if (movBoost) {
            boostInput = false;
            if (isHit) HitRecover();
            if (isImmune) isImmune = haltCommands = false;
        }
        // The state outranks the stick. On a wall the command presses into it, on a zip line it
        // follows the ride, on a hook it is zero; only then do the finish direction and the stick
        // count.
        if (isWall)
            movHorizontal = wallLeft ? -1.0f : 1.0f;
        else if (isTyro)
            movHorizontal = tyroLeft ? -1.0f : 1.0f;
        else if (isHooked)
            movHorizontal = 0;
        else
            movHorizontal = finishJumpDirection != 0 ? static_cast<float>(finishJumpDirection) : inputX;
        // Overrides the choice above for a short time after a wall jump, or a stick still held
        // toward the wall would steer the runner straight back.
        if (wallJumpAssist && time - wallJumpOffTime < kWallJumpAssistTime) movHorizontal = wallOffFacing;
        // jumpInput is not cleared here, so while it stays true each frame renews the request and
        // its time stamp.
        if (jumpInput) {
            movJump = true;
            movJumpTime = time;
        }
        movHook = fireInput;
        if (fireInput) hookStopped = false;
    }

    // One constant serves as both the least gap between jumps and the life of a request. With a
    // buffer of 0.1 s, a press at 5.00 can still jump on landing at 5.08, and is dropped after
    // 5.10. Both lines sit outside the input block, so a requested jump works while input is
    // blocked.
    if (movJump && time > timeJump + kJumpBuffer) Jump(time);
    if (time > movJumpTime + kJumpBuffer) movJump = false;

    if (movHook && !isHooking) ThrowHook();

    if (movBoost && !isBoosting) StartBoost(time);
    // Cleared whether or not a boost started: a request during a running boost is not queued for
    // later.
    movBoost = false;
    if (isBoosting && time > boostEndTime) {
        isBoosting = false;
        if (auto* ps = psBoost.Get()) ps->Stop();
    }

    UpdateHook();

    boostDelay += dt;
    // Runs on below zero. OnTriggerEnter lets hazards hit only when this is negative.
    invincibleSkillTimer -= dt;
    // The largest float disarms a passed deadline, as game time will not exceed it.
    if (time > unkeelTime) unkeelTime = std::numeric_limits<float>::max();

    // The hit and immunity timers run before the flash and the trails, which read the flags they
    // clear.
    if (isHit && time > hitRecoverTime) HitRecover();
    if (isImmune && time > immunityEndTime) isImmune = haltCommands = false;

    UpdateFlash(time);
    UpdateTrails(dt);

    if (StatsTracker* stats = StatsTracker::ST().Get()) {
        if (engine::Body* body = myRB.Get())
            stats->topSpeed = std::max(stats->topSpeed, std::fabs(body->velocity().x));
        // Riding a hook or a zip line counts as airborne here, as only ground, wall and grip are
        // excluded.
        if (!isGrounded && !isWall && !isGripped) stats->airTime += dt;
    }
}

// Tries a wall jump first, then a ground or air jump. A refused jump returns with movJump still
// set, so UpdateMe tries again each frame until the buffer runs out.
void Stickman::Jump(float time) {
    engine::Body* body = myRB.Get();
    if (isWall) {
        if (body) {
            // Vertical speed is partly cancelled: with a share of 0.5, falling at -4 adds 2 to the
            // lift, and rising at 4 takes 2 off.
            float vy = body->velocity().y;
            body->AddForce(
                {wallLeft ? kWallJumpImpulse : -kWallJumpImpulse, kWallJumpLift - kWallJumpFallShare * vy},
                engine::ForceMode::Impulse);
        }
        CrossFade("Jump", kAnimationFade);
        isJumping = true;
        timeJump = time;
        movJump = false;
        jumpDetection = true;
        // Points away from the wall, and LateUpdateMe turns the figure to match. The same value
        // goes into wallOffFacing for the assist in UpdateMe. jumpCount is left alone, so a wall
        // jump uses up no air jump.
        movHorizontal = wallLeft ? 1.0f : -1.0f;
        isWall = false;
        wallOffTime = wallJumpOffTime = time;
        wallOffFacing = movHorizontal;
        Play("walljump");
        return;
    }
    // Running off an edge spends the ground jump.
    if (!isGrounded && jumpCount == 0) jumpCount = 1;
    // The reset comes after the edge rule, which may just have set the count to 1. With maxJumps
    // 2, a runner leaving the hook has this jump and one more.
    if (isHooked) {
        HookInterrupt();
        jumpCount = 0;
    }
    // A ledge in reach allows a jump even when all jumps are spent.
    bool allowed = isGrounded || canGripJump || jumpCount < skills.maxJumps;
    // A press on a zip line is refused here but stays pending. LateUpdateMe sees it and ends the
    // ride, and the jump follows only if the request outlives kJumpAfterGripDelay.
    if (!allowed || isTyro || isGripped || time - timeGripOff <= kJumpAfterGripDelay) return;
    if (body) {
        // Vertical speed is cleared first so that the impulse lifts the runner equally whether it
        // was falling or rising.
        body->SetVelocity({body->velocity().x, 0});
        body->AddForce({0, kJumpImpulse}, engine::ForceMode::Impulse);
    }
    isJumping = true;
    timeJump = time;
    movJump = false;
    ++jumpCount;
    jumpDetection = true;
    // isGrounded still holds the last status step's answer, so it tells a ground jump from an air
    // jump even though the impulse has been given.
    CrossFade(isGrounded ? "Jump" : "Jump 2", kAnimationFade);
    Play(isGrounded ? "jump" : "jump2");
    SmokePuff();
}

void Stickman::StartBoost(float time) {
    isBoosting = true;
    boostEndTime = time + skills.boostDuration;
    if (engine::Body* body = myRB.Get())
        body->AddForce({skills.boostImpulse * Facing(), 0}, engine::ForceMode::Impulse);
    if (isHit) HitRecover();
    const RaceChannels& links = RaceChannels::Get();
    // Only the player's own boost is shown on the HUD; the link may be unset.
    if (isMainPlayer && links.hudBoostActivate) links.hudBoostActivate(skills.boostDuration);
    Play("purple_boost");
    if (auto* ps = psBoost.Get()) ps->Play();
}

void Stickman::UpdateFlash(float time) {
    constexpr engine::Color kBlack{0, 0, 0, 1}, kWhite{1, 1, 1, 1}, kYellow{1, 0.92f, 0.016f, 1},
        kRed{1, 0, 0, 1};
    // Sine runs from -1 to 1, so the pulse runs from 0 to 1: a sine of 0.5 gives 0.75.
    float pulse = (std::sin(kFlashPulseRate * time) + 1) / 2;
    engine::Color color = kBlack;
    if (isImmune) color = Blend(kWhite, kBlack, pulse);
    // Tested after immunity, so the invincibility colours win when both apply.
    if (invincibleSkillTimer > 0) color = Blend(kYellow, kRed, pulse);
    flashMaterial.color = color;
    for (auto& ref : flashFigures_)
        if (auto* figure = ref.Get()) figure->flashColor = color;
}

// Switches trails with two thresholds and a delay, so that a speed near the limit does not make
// them flicker. With trailOff 8 and trailOn 10, a level runner at 9 keeps a burning trail but does
// not start one.
void Stickman::UpdateTrails(float dt) {
    bool wanted =
        movVelocity > skills.trailOff &&
        (trailEnabled || movVelocity + kTrailFallShare * std::fabs(fallVelocity) > skills.trailOn) &&
        !haltCommands;
    // The timer restarts whenever wish and state agree, so the wish must hold without a break for
    // longer than kTrailSwitchDelay.
    if (wanted == trailEnabled) {
        trailChangeTimer = 0;
        return;
    }
    trailChangeTimer += dt;
    if (trailChangeTimer > kTrailSwitchDelay) {
        trailEnabled = !trailEnabled;
        trailChangeTimer = 0;
        SetTrailsEmitting(trailEnabled);
    }
}

void Stickman::SetTrailsEmitting(bool emitting) {
    for (auto& ref : myTrails)
        if (auto* trail = ref.Get()) trail->emitting = emitting;
    for (auto& ref : myParticles)
        if (auto* ps = ref.Get()) emitting ? ps->Play() : ps->Stop();
}

// ---------------------------------------------------------------------------------------------
// Status step

float Stickman::RayDistance(Vec2 origin, Vec2 direction, float length, uint32_t mask, float missing) {
    // Overwrites rayHits[0], so it must not be called while a loop still reads that buffer.
    // Callers that only want a yes or no pass -1 for a miss and test for >= 0, which lets a hit at
    // distance 0 count.
    int n = engine::PhysicsWorld::Current().RayCast(origin, direction, length, mask, rayHits.data(), 1);
    return n > 0 ? rayHits[0].distance : missing;
}

bool Stickman::OverlapsTag(Vec2 point, const char* tag) {
    // Surfaces are marked by solid colliders or by trigger areas laid over them: the feet stand
    // above the ground, never in it. Runners mark nothing.
    constexpr uint32_t kMask =
        engine::LayerMask::kDefaultQueries & ~engine::LayerMask::Layer(engine::Layers::kRunner);
    auto& world = engine::PhysicsWorld::Current();
    // The trigger setting belongs to the whole physics world, so it is put back right after this
    // one query, before either return.
    bool hitTriggers = world.queriesHitTriggers;
    world.queriesHitTriggers = true;
    int n = world.OverlapPoint(point, kMask, overlaps_.data(), static_cast<int>(overlaps_.size()));
    world.queriesHitTriggers = hitTriggers;
    for (int i = 0; i < n; ++i)
        if (overlaps_[i]->gameObject().CompareTag(tag)) return true;
    return false;
}

void Stickman::LateUpdateMe() {
    engine::Body* body = myRB.Get();
    if (!body) return;
    float time = engine::Time::GameTime();
    float dt = engine::Time::Delta();
    Vec2 pos = transform().position2D();
    Vec2 velocity = body->velocity();
    float facing = Facing();
    // Last step's answer is kept so that landing and leaving the ground are each handled once, on
    // the change.
    bool wasGrounded = isGrounded;

    // Ground
    const GroundUnderFeet ground = ProbeGround(pos, facingLeft, layerMaskScenario);
    groundSlope = ground.slope;
    groundVelocity = ground.velocity;
    bool grounded = ground.grounded;

    // Magnet floor
    if (OverlapsTag(pos, "Magnet") || TileAt(pos + Vec2(0, -kMagnetTileDepth)) == TileType::magnetFloor)
        magnetFloorTime = time;
    // Stays true for kMagnetFloorMemory after the last contact, so a short gap does not end the
    // magnet handling.
    isMagnetFloor = time < magnetFloorTime + kMagnetFloorMemory;

    // Slope timers
    bool jumpSettled = time - movJumpTime > kJumpSettleTime;
    // slopeDownTime is the end of a hold, not its start, so the difference is negative while the
    // hold runs. With a margin of 0.1 s, a hold ending at 10.0 can be renewed from just after 9.9.
    // FixedUpdateMe presses the runner downhill until that end.
    if (isMagnetFloor && time - slopeDownTime > -kMagnetHoldRenewMargin && groundSlope < -kSlopeNoticed &&
        jumpSettled)
        slopeDownTime = time + kMagnetDownHoldTime;
    if (groundSlope > kUphillHoldSlope) {
        // The cooldown also counts from the end of the hold. With a hold of 0.2 s and a cooldown
        // of 0.3 s, one begun at 5.0 ends at 5.2, and the next can begin after 5.5.
        if (time - slopeUpTime > kUphillHoldCooldown) slopeUpTime = time + kUphillHoldTime;
        slopeUpFinalTime = time;
    }

    // The runner does not fly off the top of a magnet ramp.
    if (isMagnetFloor && !wasGrounded && groundSlope == 0 && time - slopeUpFinalTime < kMagnetRampTopTime &&
        jumpSettled) {
        velocity.y = 0;
        body->SetVelocity(velocity);
    }

    // Landing
    if (grounded && !wasGrounded) Land();

    // Leaving the ground
    if (!grounded && wasGrounded) {
        // A jump or a hit has already chosen its own animation; only running off an edge needs the
        // fall.
        if (!isJumping && !isHit) PlayState("Fall");
        // Ground close below a magnet floor means the course drops away here, so the downhill hold
        // starts although the feet have just lost contact.
        if (isMagnetFloor && time - slopeDownTime > -kMagnetHoldRenewMargin && jumpSettled &&
            RayDistance(pos, kDown, kMagnetGroundReach, layerMaskScenario, -1) >= 0)
            slopeDownTime = time + kMagnetDownHoldTime;
    }

    // Written only after both changes were handled; the wall probe, the animator and the next
    // physics step read the new value.
    isGrounded = grounded;

    // Facing
    if (!isGripped) {
        // A turn cancels the dash, since FixedUpdateMe applies it along the current facing and
        // would otherwise send it the new way. The puff comes before facingLeft changes, so it
        // still uses the old direction.
        if (movHorizontal != 0 && Sign(movHorizontal) != facing) {
            dashingForce = 0;
            if (grounded && std::fabs(velocity.x) > kTurnSmokeSpeed) SmokePuff();
        }
        // A zero command keeps the last facing.
        if (movHorizontal != 0) facingLeft = movHorizontal < 0;
        facing = Facing();
    }

    // Probes
    bool ledgeInReach = false;
    // Both results stay false on the ground and shortly after a grip or ride ends, which also
    // makes the calls below let go of a wall or ledge.
    bool blockedAhead = false;
    if (!grounded && time > timeGripOff + kGripProbeDelay) {
        auto& world = engine::PhysicsWorld::Current();
        // Looks down from a point above and ahead of the runner. A hit at some distance is a ledge
        // top; a hit at distance 0 is taken to mean that the ray began inside the scenario, so a
        // wall blocks the way. The first ledge hit gives hookTipPosition.
        int n = world.RayCast(pos + Vec2(kLedgeRayAhead * facing, kLedgeRayHeight), kDown, kLedgeRayLength,
                              layerMaskScenario, rayHits.data(), static_cast<int>(rayHits.size()));
        for (int i = 0; i < n; ++i) {
            if (rayHits[i].distance > 0) {
                if (!ledgeInReach) hookTipPosition = rayHits[i].point;
                ledgeInReach = true;
            } else {
                blockedAhead = true;
            }
        }
        n = world.RayCast(pos + Vec2(0, kZipLineHeight), kDown, kZipLineRayLength, layerMaskPassthrough,
                          rayHits.data(), static_cast<int>(rayHits.size()));
        // The isTyro test stops the loop once a ride has begun and keeps a riding runner from
        // starting again. The buffer is free for reuse, as the ledge loop has finished with it.
        for (int i = 0; i < n && !isTyro; ++i)
            if (rayHits[i].distance > 0) StartTyro(rayHits[i]);
    }

    canGripJump = ledgeInReach;

    // Wall
    ProbeWall(transform().position2D(), blockedAhead, time);

    // Grip release
    if (isGripped && (!canGripJump || isHit)) {
        // A hit also breaks the grip, but then the movement animation is skipped so that it does
        // not replace the one the hit chose.
        if (auto* grip = myGripJoint.Get()) grip->SetEnabled(false);
        if (!isHit) PlayState("Movement");
        isGripped = false;
        timeGripOff = time;
    }

    // Zip line end
    if (isTyro) {
        float x = transform().position().x;
        // The ride ends on the side it travels toward: going left with the end at 45.3, at the
        // first x below that.
        bool passedEnd = tyroLeft ? x < tyroEndX : x > tyroEndX;
        if (movJump || isHit || passedEnd) EndTyro(time);
    }

    airTime = (isGrounded || isWall) ? 0 : airTime + dt;

    // Read again because Land and ProbeWall may have pushed the body. fallVelocity is positive
    // when falling: a vertical speed of -6 gives 6.
    velocity = body->velocity();
    fallVelocity = -velocity.y;
    movVelocity = std::fabs(velocity.x);
    if (engine::Animator* anim = myAnim.Get()) {
        anim->SetBool("Grounded", isGrounded);
        anim->SetFloat("Speed", movVelocity / kRunAnimationSpeed);
    }

    // On a wall the figure looks away from the wall.
    // Written only on a change: each write walks the figure's whole subtree.
    if (engine::Transform* visual = myVisual.Get()) {
        // True when exactly one of the two holds: facing left in the open is mirrored, facing left
        // on a wall is not.
        bool mirrored = facingLeft != isWall;
        const engine::Vec3 scale(mirrored ? -visualBaseScale : visualBaseScale, visualBaseScale,
                                 visual->localScale().z);
        if (scale != visual->localScale()) visual->SetLocalScale(scale);
        engine::Vec3 local = visual->localPosition();
        const engine::Vec3 placed(mirrored ? kFigureOffset : -kFigureOffset, local.y, local.z);
        if (placed != local) visual->SetLocalPosition(placed);
    }

    Tilt(dt, time);
}

void Stickman::Land() {
    engine::Body* body = myRB.Get();
    if (!isHit && Game::isRunning()) CrossFade("Movement", kAnimationFade);
    isJumping = false;
    jumpCount = 0;
    Play("landing");
    Ungrip();
    // fallVelocity and airTime are still last step's, because LateUpdateMe refreshes them after
    // this call. Refreshed earlier, airTime would already be 0 and this test would fail.
    if (body && fallVelocity > kSlopeLandingSpeed && airTime > kSlopeLandingAirTime) {
        // A hard landing on a downhill slope turns the fall speed into a forward push; on a steep
        // uphill against a wall, it pushes the runner back instead.
        if (groundSlope < -kSlopeLandingSlope)
            body->AddForce({fallVelocity * Facing(), 0}, engine::ForceMode::Impulse);
        else if (groundSlope > kSlopeLandingSlope && isWall)
            body->AddForce({-fallVelocity * Facing(), 0}, engine::ForceMode::Impulse);
    }
    if (finishing) {
        Game* game = Game::ST().Get();
        int rank = game ? game->GetPlayerRank(game->mainPlayer.Get()) : -1;
        // Ranks start at 0, so 0 to 2 give Podium1 and 3 or more Podium3. A negative rank leaves
        // the animation as it is.
        if (rank >= 0)
            if (engine::Animator* anim = myAnim.Get())
                anim->CrossFade(rank <= 2 ? "Podium1" : "Podium3", kAnimationFade);
    }
}

void Stickman::StartTyro(const engine::RayHit& hit) {
    const engine::Transform& line = hit.collider->transform();
    float r = line.rotation();
    float length = line.lossyScale().x;
    float cx = line.position().x;
    // Picks the downhill end. A line at 20 degrees is 70 away from 90, so the ride goes left; at
    // -20 it is 110 away, so it goes right.
    tyroLeft = std::fabs(engine::math::DeltaAngle(r, 90)) < 90;
    // Half the line's length projected onto x. With length 10, centre 50 and 20 degrees, h is
    // about 4.7, and the leftward ride ends at about 45.3.
    float h = (length / 2) * std::cos(r * engine::math::kDegToRad);
    tyroEndX = tyroLeft ? cx - h : cx + h;

    // Lowers the runner so that the line sits exactly kZipLineHeight above it. With that height 2,
    // a runner at y 3 and a hit at 0.5, the line is at 4.5; the runner goes to 2.5 and the anchor
    // to 4.5.
    engine::Vec3 p = transform().position();
    p.y -= hit.distance;
    transform().SetPosition(p);
    if (engine::SliderJoint* slider = mySliderJoint.Get()) {
        // The joint is off while its anchors and angle change, and works them out no longer by
        // itself, so the values set here hold when it is switched on.
        slider->SetEnabled(false);
        slider->autoConfigureConnectedAnchor = false;
        slider->anchor = {0, kZipAnchorHeight};
        slider->connectedAnchor = {p.x, p.y + kZipLineHeight};
        slider->angle = r;
        slider->SetEnabled(true);
    }
    CrossFade("Tyro", kAnimationFade);
    // The ride counts as the first jump: with maxJumps 2, one air jump is left afterwards.
    jumpCount = 1;
    isTyro = true;
    Play("tyro_swiping");
}

void Stickman::EndTyro(float time) {
    if (auto* slider = mySliderJoint.Get()) slider->SetEnabled(false);
    if (!isHit) PlayState("Movement");
    isTyro = false;
    // Starts the delay that holds back the probes, or the runner would be caught by the same line
    // at once.
    timeGripOff = time;
}

// Starts, keeps or ends the cling to a wall. It takes a freshly read position, because StartTyro
// may have moved the runner in this same step.
void Stickman::ProbeWall(Vec2 pos, bool blockedAhead, float time) {
    bool clingable = !isGripped && !isHit && !inAirTrail && blockedAhead;
    bool lowRayHits = false;
    if (clingable) {
        float facing = Facing();
        Vec2 wallPoint = pos + Vec2(kWallProbeAhead * facing, kWallProbeHeight);
        bool wallThere = OverlapsTag(wallPoint, "WallJump") || TileAt(wallPoint) == TileType::wallJump;
        Vec2 dir{facing, 0};
        // A marked surface is not enough: both the high and the low ray must reach the scenario,
        // so the runner does not cling with only head or feet against it.
        if (wallThere &&
            RayDistance(pos + Vec2(0, kWallRayHigh), dir, kWallRayLength, layerMaskScenario, -1) >= 0)
            lowRayHits =
                RayDistance(pos + Vec2(0, kWallRayLow), dir, kWallRayLength, layerMaskScenario, -1) >= 0;
    }
    if (lowRayHits) {
        if (isWall) return;
        PlayState("Wall");
        wallLeft = facingLeft;
        // Running speed becomes lift, but not right after a jump, whose own impulse is still
        // carrying the runner. movVelocity is last step's value, as LateUpdateMe refreshes it
        // later.
        if (engine::Body* body = myRB.Get(); body && time - timeJump > kWallLiftAfterJump) {
            float vy = body->velocity().y;
            // wallGround is true if the ground was touched since the last wall. With a share of
            // 0.5, speed 8 and vy 2, the first wall after ground gives 8 - 1 = 7; another wall
            // without landing gives 4.
            float v =
                (!wallGround || vy < 0) ? kWallLiftShare * movVelocity : movVelocity - kWallLiftShare * vy;
            body->AddForce({0, v * (wallJumpAssist ? kWallAssistLiftScale : 1.0f)},
                           engine::ForceMode::Impulse);
        }
        wallGround = false;
        isWall = true;
        return;
    }
    if (isWall) LeaveWall(time);
    // Set again only off the wall and on the ground, which restores the fuller lift for the next
    // wall.
    if (isGrounded) wallGround = true;
}

void Stickman::LeaveWall(float time) {
    // A runner that leaves the wall by gripping its ledge goes to the grip pose instead of
    // running.
    if (isGripped)
        CrossFade("Grip", kAnimationFade);
    else
        PlayState("Movement");
    wallOffTime = time;
    isWall = false;
}

void Stickman::Tilt(float dt, float time) {
    engine::Transform* visual = myVisual.Get();
    if (!visual) return;
    // Upright for a moment after a jump request, then leaning with the slope. The slope counts
    // along the facing, so its sign is flipped for a runner facing left.
    float target =
        time - movJumpTime < kJumpSettleTime ? 0 : kTiltPerSlope * groundSlope * (facingLeft ? -1.0f : 1.0f);
    float current = visual->localRotation();
    // Differences within kTiltSettled are left alone, which avoids rewriting the figure's
    // transform for nothing.
    if (std::fabs(engine::math::DeltaAngle(current, target)) > kTiltSettled)
        visual->SetLocalRotation(engine::math::MoveTowardsAngle(current, target, kTiltSpeed * dt));
}

// Land calls this, as touching the ground ends a grip even if the ledge is still in reach. Calling
// it without a grip does nothing.
void Stickman::Ungrip() {
    if (!isGripped) return;
    if (auto* grip = myGripJoint.Get()) grip->SetEnabled(false);
    if (!isHit) PlayState("Movement");
    isGripped = false;
    timeGripOff = engine::Time::GameTime();
}

// ---------------------------------------------------------------------------------------------
// Physics step

void Stickman::FixedUpdateMe() {
    engine::Body* body = myRB.Get();
    if (!body) return;
    float time = engine::Time::GameTime();
    Vec2 v = body->velocity();
    bool jumpSettled = time - movJumpTime > kJumpSettleTime;

    // The branches exclude each other, in order of rank: a hit outranks a grip, a grip the hook,
    // the hook the finish run-out, and normal running comes last. Air trail and zip line forces
    // are added after any of them.
    if (isHit) {
        // The power is taken of the absolute speed and the sign put back afterwards, since a
        // negative base with a fractional exponent gives NaN.
        body->AddForce({-kHitDrag * Sign(v.x) * std::pow(std::fabs(v.x), kHitDragExponent), 0});
    } else if (isGripped) {
        body->AddForce({-kGripDamping * v.x, 0});
        body->AddForce({kGripShuffleForce * movHorizontal, 0});
    } else if (isHooked) {
        body->AddForce(hookTangent * skills.hookBoost + (isGrounded ? Vec2(0, kHookGroundLift) : Vec2()));
    } else if (finishing) {
        Game* game = Game::ST().Get();
        engine::Transform* stop = game ? game->stopPoint.Get() : nullptr;
        // reachedEndPoint latches: once past the stop point the runner is pinned to its x every
        // step, even if something pushes it back. Until then it moves right at no less than the
        // crawl speed.
        if (stop && (reachedEndPoint || transform().position().x > stop->position().x)) {
            reachedEndPoint = true;
            engine::Vec3 p = transform().position();
            transform().SetPosition(engine::Vec3(stop->position().x, p.y, p.z));
            body->SetVelocity({0, v.y});
        } else {
            body->SetVelocity({std::max(v.x, kFinishCrawlSpeed), v.y});
        }
    } else {
        // Friction and braking act against the runner's speed over the ground, so a moving
        // platform carries whoever stands on it.
        const float overGround = v.x - (isGrounded ? groundVelocity.x : 0.0f);
        // On a platform moving at 3, a runner also moving at 3 has no speed over the ground and
        // feels no friction.
        body->AddForce({-overGround * skills.friction, 0});
        float drive;
        // A dash replaces the stick and fades by dashingDecay each second: power 10 with decay 20
        // is gone after 0.5 s.
        if (dashingForce > 0) {
            drive = kDashDriveScale * dashingForce * Facing();
            dashingForce = std::max(dashingForce - dashingDecay * engine::Time::kFixedStep, 0.0f);
        } else {
            // The clamp in the braking case eases the stop: a speed of 5 brakes with a full -1, a
            // speed of 0.3 with only -0.3. At or below kBrakeStopSpeed only friction acts, so
            // braking does not push the runner back and forth around zero.
            float cmd = movHorizontal;
            // With no command the runner brakes actively.
            if (std::fabs(cmd) < kStickDeadZone && std::fabs(overGround) > kBrakeStopSpeed)
                cmd = engine::math::Clamp(-overGround, -1.0f, 1.0f);
            drive = cmd * skills.force * (haltCommands ? kHaltedDriveScale : 1.0f) *
                    (isMagnetFloor ? kMagnetDriveScale : 1.0f);
        }
        if (isBoosting && !haltCommands) drive += movHorizontal * skills.boostForce;
        float lift = 0;
        if (isGrounded && groundSlope > kSlopeNoticed && jumpSettled) {
            drive = kUphillDrive * groundSlope + drive * (time < slopeUpTime ? kUphillHoldDriveScale : 1.0f);
            lift = kUphillLift * groundSlope;
        }
        body->AddForce({drive, lift});
        if (isWall) body->AddForce({0, kWallCling});

        // The remembered speed counts only while the runner is on a magnet floor and is steered
        // the way it moves; otherwise it is dropped, so old speed cannot return after a stop or a
        // turn.
        if (!isMagnetFloor) {
            magnetLastSpeed = 0;
        } else if (Sign(v.x) != Sign(movHorizontal)) {
            magnetLastSpeed = 0;
        } else {
            // Measured before the slope holds change v.y, so the vertical speed they add is not
            // remembered as gained speed.
            float s = v.Length();
            // Forces the path 45 degrees down: a velocity of (6, 0) becomes (6, -6). The uphill
            // line only sets a floor: with slope 0.5 and the same speed, v.y is at least 3.
            if (time < slopeDownTime && jumpSettled) v.y = -std::fabs(v.x);
            if (time < slopeUpTime && jumpSettled) v.y = std::max(v.y, groundSlope * std::fabs(v.x));
            // Gives lost speed back in full but remembers only part of it. With 10 remembered, 8
            // measured and a recovery of 0.5, the body gets 10, while 9 times kMagnetSpeedKeep is
            // kept, so the help fades.
            if (isGrounded && s < magnetLastSpeed) {
                v = v.Normalized() * magnetLastSpeed;
                s = s + (magnetLastSpeed - s) * kMagnetSpeedRecovery;
            }
            body->SetVelocity(v);
            if (isGrounded) magnetLastSpeed = kMagnetSpeedKeep * s;
        }
    }

    if (inAirTrail) body->AddForce(airTrailDirection * kAirTrailForce);
    if (isTyro) body->AddForce({skills.tyroForce * movHorizontal, 0});
}

// ---------------------------------------------------------------------------------------------
// Course triggers

void Stickman::OnTriggerEnter(engine::Collider& other) {
    // A finished runner no longer reacts to hazards, pads or air trails it enters.
    if (HasFinished()) return;
    engine::GameObject& area = other.gameObject();
    if (area.CompareTag("Hazard")) {
        if (!isImmune && !isHit && invincibleSkillTimer < 0) HitPlayer(nullptr, "");
    } else if (area.CompareTag("Boost")) {
        // A pad's direction is the sign of its x scale, and it works only on a runner facing the
        // same way: one scaled by -1 does nothing for a runner facing right.
        bool padRight = area.transform().lossyScale().x >= 0;
        if (padRight == !facingLeft) {
            tookMapBoost = true;
            if (engine::Body* body = myRB.Get())
                body->AddForce(area.transform().right() * skills.mapBoostImpulse * Facing(),
                               engine::ForceMode::Impulse);
            Play("green_boost");
        }
    } else if (area.CompareTag("Air Trail")) {
        inAirTrail = true;
        airTrailDirection = area.transform().up();
    }
}

void Stickman::OnTriggerExit(engine::Collider& other) {
    // Not tied to HasFinished, so a runner that finishes inside an air trail still stops being
    // carried when it leaves.
    if (other.gameObject().CompareTag("Air Trail")) inAirTrail = false;
}

// ---------------------------------------------------------------------------------------------
// Other operations

void Stickman::SetFacing(bool face) {
    // True means right. The current speed is turned as well: -6 becomes 6, so the runner does not
    // have to brake first.
    facingLeft = !face;
    movHorizontal = face ? 1.0f : -1.0f;
    if (engine::Body* body = myRB.Get()) {
        Vec2 v = body->velocity();
        body->SetVelocity({std::fabs(v.x) * movHorizontal, v.y});
    }
}

void Stickman::FinishJump() {
    // A second finish trigger must not ask for another jump or restart the animation.
    if (finishing) return;
    finishJumpDirection = 0;
    CrossFade("Finish Line 1", kAnimationFade, 2);
    // The jump goes through the normal request, which UpdateMe serves even though input is blocked
    // a few lines below.
    movJump = true;
    movJumpTime = engine::Time::GameTime();
    finishing = true;
    // Cleared by hand, because blocked input stops UpdateMe from refreshing it and an old request
    // would still throw the hook.
    movHook = false;
    inputBlocked = true;
    movHorizontal = 0;
    // The time is the finish line's to give: a course's jump trigger starts the run-out before
    // the line.
}

void Stickman::DashForward(float power, float decay) {
    // Replaces a dash still running instead of adding to it; FixedUpdateMe spends it, and a turn
    // cancels it.
    dashingForce = power;
    dashingDecay = decay;
}

bool Stickman::Jumped() {
    // Reading clears the flag, so each jump is reported once; with two callers, the second would
    // miss it.
    bool jumped = jumpDetection;
    jumpDetection = false;
    return jumped;
}

float Stickman::GetCurrentSpeed() const {
    engine::Body* body = myRB.Get();
    // Signed, so callers that want a pace take the absolute value. Without a body it reads as 1.
    return body ? body->velocity().x : 1.0f;
}

void Stickman::HideMe() {
    engine::Animator* anim = myAnim.Get();
    if (!anim) return;
    if (engine::GameObject* bones = anim->gameObject().Find("Bones")) bones->SetActive(false);
}

void Stickman::UpdateIK() {
    if (engine::Animator* anim = myAnim.Get()) anim->Update(engine::Time::Delta());
}

float Stickman::GetSkillFactor() const {
    // Share of the wait since the last pickup: 3 s of 4 gives 0.75. A delay of 0 or less counts as
    // full, which also avoids dividing by zero.
    return delayToSkill > 0 ? engine::math::Clamp01(boostDelay / delayToSkill) : 1.0f;
}

void Stickman::ImmunityEnd() {
    isImmune = false;
    haltCommands = false;
}

void Stickman::CollectSkill(const SkillSO* skill) {
    currentSkill = skill;
    // The wait restarts even when the skill is null, but only a real skill is reported to the
    // race.
    boostDelay = 0;
    if (skill)
        Game::Report(RunnerEvent::Kind::SkillPickup, *this, std::string(engine::EnumName(skill->skillType)));
}

// HitPlayer, HitRecover and SkillInput live with the weapons (race/weapons/StickmanSkills.cpp);
// ThrowHook, UpdateHook, HookInterrupt and HookFailFinish with the hook (race/hook/StickmanHook.cpp).

// ---------------------------------------------------------------------------------------------
// Presentation

void Stickman::SmokePuff() {
    SharedParticles* shared = SharedParticles::ST().Get();
    engine::ParticleSystem* smoke = shared ? shared->smokeL.Get() : nullptr;
    if (!smoke) return;
    // One shared system serves both directions; the angle alone turns the puff, 180 degrees for a
    // runner facing left.
    smoke->Emit(1, transform().position2D(), facingLeft ? 180.0f : 0.0f, smoke->startColor);
}

void Stickman::Play(const char* sound) const {
    RaceChannels::Get().Play3DSFX(sound, transform(), SoundVolume());
}

void Stickman::CrossFade(const char* state, float duration, int layer) const {
    if (engine::Animator* anim = myAnim.Get()) anim->CrossFade(state, duration, layer);
}

void Stickman::PlayState(const char* state) const {
    if (engine::Animator* anim = myAnim.Get()) anim->Play(state);
}

}  // namespace korvex
