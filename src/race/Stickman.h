#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/content/Fields.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/figure/StickFigure.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/TrailRenderer.h"
#include "engine/physics/Body.h"
#include "engine/physics/DistanceJoint.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/Queries.h"
#include "engine/physics/SliderJoint.h"
#include "engine/sprites/SpriteResolver.h"
#include "engine/ui/Label.h"
#include "persistence/settings/ContentAddress.h"
#include "persistence/settings/SkillSO.h"
#include "race/PlayerEntity.h"
#include "race/StickSkills.h"

namespace engine {
class Collider;
}

namespace korvex {

class StickAnim;
struct MPRecord;
class HookPoint;
class RobotKey;

/// The hit and invincibility flash of one runner; every figure under the runner adds `color`.
struct FlashMaterial {
    engine::Color color{0, 0, 0, 1};
};

/// The runner that physics moves: the player's stick figure and every bot. Input operations set
/// what is wanted; UpdateManager then runs, every frame, UpdateMe (actions), LateUpdateMe (probes
/// and animation) and, every physics step, FixedUpdateMe (forces). The runner never steps itself.
///
/// Every probe is placed relative to the object's origin, which stands just above the ground the
/// runner stands on (the template keeps the capsule's bottom 0.1 below it).
class Stickman : public PlayerEntity {
public:
    bool keepingFire = false;
    /// The hook rope and tip; moved out of the runner when created so the rope is not carried.
    engine::Ref<engine::Transform> myHook;
    engine::Ref<engine::Transform> myDizzy;
    engine::Ref<engine::Animator> failHookParent;
    engine::Ref<engine::Transform> myHookAttach;
    SpriteAddress headIcon;
    engine::Ref<engine::Component> ikManager;
    engine::Ref<engine::GameObject> iceBlock;
    engine::Ref<engine::GameObject> bombOrigin;
    engine::Ref<engine::GameObject> missileOrigin;
    engine::Ref<engine::Transform> myHookTip;
    engine::Ref<StickAnim> myStickAnim;
    engine::Ref<engine::Transform> myVisual;
    engine::Ref<engine::Animator> myAnim;
    engine::Ref<engine::FixedJoint> myGripJoint;
    engine::Ref<engine::SliderJoint> mySliderJoint;
    engine::Ref<engine::DistanceJoint> myDistanceJoint;
    engine::Ref<engine::ParticleSystem> psBoost;
    /// Made from the equipped trail.
    std::vector<engine::Ref<engine::TrailRenderer>> myTrails;
    std::vector<engine::Ref<engine::ParticleSystem>> myParticles;
    engine::Ref<engine::Body> myRB;
    engine::Ref<engine::ParticleSystem> myPartCharge;
    FlashMaterial flashMaterial;
    /// Pre-race powerup effects.
    engine::Ref<engine::ParticleSystem> speedPowerupParticle;
    engine::Ref<engine::ParticleSystem> recoverPowerupParticle;
    engine::Ref<RobotKey> robotKey;
    /// The player name above the runner.
    engine::Ref<engine::Label> nameTop;
    /// Hat sprite.
    engine::Ref<engine::SpriteResolver> headSpriteResolver;
    std::vector<engine::Ref<engine::SpriteResolver>> bodySpriteResolvers;
    StickSkills skills;
    /// Keeps the wall-jump direction for 0.5 s and damps the lift of grabbing a wall.
    bool wallJumpAssist = true;
    engine::Color characterColor{1, 1, 1, 1};
    /// Start slot index.
    int32_t position = 0;
    /// Seconds before a collected skill can be used.
    float delayToSkill = 1;
    ENGINE_FIELDS(Stickman, keepingFire, myHook, myDizzy, failHookParent, headIcon, ikManager, iceBlock,
                  bombOrigin, missileOrigin, myPartCharge, speedPowerupParticle, recoverPowerupParticle,
                  nameTop, headSpriteResolver, bodySpriteResolvers, skills, wallJumpAssist, characterColor,
                  position, delayToSkill)

    float timeGripOff = 0;
    float timeJump = 0;
    float dashingForce = 0;
    float dashingDecay = 0;
    float unkeelTime = std::numeric_limits<float>::max();
    /// Horizontal command -1..1 for this frame.
    float movHorizontal = 0;
    float wallOffTime = 0;
    float movJumpTime = 0;
    /// -(vertical velocity) at the last status step.
    float fallVelocity = 0;
    /// |horizontal velocity| at the last status step.
    float movVelocity = 0;
    /// Slope under the runner in its facing direction, positive uphill.
    float groundSlope = 0;
    /// How the ground under the feet moves; the runner's friction and braking hold it to that.
    engine::Vec2 groundVelocity{};
    float tyroEndX = 0;
    float hookLenght = 0;
    float hookTime = 0;
    /// Seconds since the runner last touched ground or a wall.
    float airTime = 0;
    float hitRecoverTime = 0;
    float immunityEndTime = 0;
    float wallOffFacing = 0;
    float wallJumpOffTime = 0;
    float boostEndTime = 0;
    float slopeDownTime = 0;
    float slopeUpTime = 0;
    float slopeUpFinalTime = 0;
    /// Never, until a magnet floor is found: a fresh runner is not on one.
    float magnetFloorTime = std::numeric_limits<float>::lowest();
    float visualBaseScale = 1;
    float magnetLastSpeed = 0;
    float trailChangeTimer = 0;
    /// A jump is wanted; kept for 0.2 s.
    bool movJump = false;
    bool isGrounded = false;
    bool facingLeft = false;
    bool isJumping = false;
    bool isGripped = false;
    /// Input is dampened while hit and immune.
    bool haltCommands = false;
    bool movBoost = false;
    /// Cleared by the recorder.
    bool tookMapBoost = false;
    bool trailEnabled = true;
    bool isWall = false;
    bool wallLeft = false;
    /// The current wall was reached from the ground.
    bool wallGround = false;
    bool isTyro = false;
    bool tyroLeft = false;
    bool isHooking = false;
    bool movHook = false;
    bool hookStopped = false;
    bool isHooked = false;
    bool isHit = false;
    bool isImmune = false;
    bool keyTaken = false;
    bool keyTakenRecorded = false;
    bool hookLeft = false;
    /// A ledge is within reach in front of the head: it allows one more jump.
    bool canGripJump = false;
    bool isBoosting = false;
    bool inAirTrail = false;
    bool isMagnetFloor = false;
    int32_t trailCount = 0;
    int32_t particleCount = 0;
    int32_t jumpCount = 0;
    /// When not 0, overrides the horizontal command.
    int32_t finishJumpDirection = 0;
    uint32_t layerMaskScenario = 0;
    uint32_t layerMaskPassthrough = 0;
    std::array<engine::RayHit, 5> rayHits{};
    engine::Vec2 hookTangent{};
    engine::Vec2 hookTipPosition{};
    engine::Vec2 airTrailDirection{};
    engine::Ref<HookPoint> hookTarget;
    engine::Ref<HookPoint> hookInRange;
    /// The finishing run-out is under way.
    bool finishing = false;
    bool reachedEndPoint = false;
    float failTimer = 0;
    bool inputBlocked = false;
    /// Read and cleared by the recorder.
    bool lapEvent = false;
    engine::ObjectTemplateRef bombaTemplate;
    engine::ObjectTemplateRef missileTemplate;
    engine::ObjectTemplateRef serraTemplate;
    const SkillSO* currentSkill = nullptr;
    float invincibleSkillTimer = 0;
    /// Seconds since the held skill was collected.
    float boostDelay = 0;
    float inputX = 0;
    bool jumpInput = false;
    bool fireInput = false;
    bool boostInput = false;
    /// Read and cleared by Jumped().
    bool jumpDetection = false;

    // The hit, skill and hook rules belong to the weapons and the grappling hook; these are
    // their seams in the runner.
    void HitPlayer(PlayerEntity* owner, const std::string& cause) override;
    void HitRecover() override;
    virtual void CollectSkill(const SkillSO* skill);
    virtual void SkillInput(bool input);
    /// The frame step: input mapping, jumps, boost, hook, timers, flash, trails.
    virtual void UpdateMe();

    /// The status step: probes the world and drives the animator.
    void LateUpdateMe();
    /// The physics step: the running forces.
    void FixedUpdateMe();

    void MovementInput(float horizontal);
    void JumpInput(bool input);
    void FireInput(bool input);
    void SetInputBlocked(bool blocked);

    /// Turns the runner (true: right), keeping the size of its horizontal speed.
    void SetFacing(bool face);
    /// Starts the finishing run-out to the race's stop point.
    void FinishJump();
    bool HasFinished() const { return finishing; }
    void Ungrip();
    void DashForward(float power, float decay);
    void DashInterrupt() { dashingForce = 0; }
    /// Whether a jump happened since the last call.
    bool Jumped();
    /// Horizontal velocity; 1 without a physics body.
    float GetCurrentSpeed() const;
    void KeyTaken() { keyTaken = true; }
    bool HasKey() const { return keyTaken; }
    void LapEvent() { lapEvent = true; }
    /// Samples the runner for the recorder; clears the lap, key and boost flags it reports, so
    /// the recorder is its only caller.
    MPRecord GetRecord();
    /// Hides the drawn figure.
    void HideMe();
    /// Advances the animator by hand by one frame.
    void UpdateIK();
    void UpdateSkin() {}

    const SkillSO* GetCurrentSkill() const { return currentSkill; }
    /// How far the held skill is charged, 0..1.
    float GetSkillFactor() const;
    void ImmunityEnd();

    void UpdateHook();
    void HookInterrupt();
    void HookFailFinish();

    /// The facing sign: -1 facing left, else 1.
    float Facing() const { return facingLeft ? -1.0f : 1.0f; }
    /// The sound volume of this runner: only the player's runner is heard.
    float SoundVolume() const { return isMainPlayer ? 1.0f : 0.0f; }

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

    /// The hook throw of the frame step, tried while the hook button is held.
    void ThrowHook();

private:
    void FindParts();
    void ShareFlash();
    void DetachHook();
    void MakeTrails();
    void PlaceOnStartSlot();
    void ReadSaveData();
    void DressSkins();
    void Jump(float time);
    void StartBoost(float time);
    void UpdateFlash(float time);
    void UpdateTrails(float dt);
    void SetTrailsEmitting(bool emitting);
    void LeaveWall(float time);
    void ProbeWall(engine::Vec2 pos, bool blockedAhead, float time);
    void StartTyro(const engine::RayHit& hit);
    void EndTyro(float time);
    void Land();
    void Tilt(float dt, float time);
    void SmokePuff();
    /// The failed-throw puff and its sound.
    void ShowFailedThrow(float time);
    void Play(const char* sound) const;
    /// Cross-fades the figure's animator when it has one.
    void CrossFade(const char* state, float duration, int layer = 0) const;
    void PlayState(const char* state) const;
    /// Nearest hit of a ray against `mask`, or `missing` when it hits nothing.
    float RayDistance(engine::Vec2 origin, engine::Vec2 direction, float length, uint32_t mask,
                      float missing);
    bool OverlapsTag(engine::Vec2 point, const char* tag);

    // The figures that show this runner's flash (its own copy of the material).
    std::vector<engine::Ref<engine::StickFigure>> flashFigures_;
    std::array<engine::Collider*, 5> overlaps_{};
    float hookThrowTime_ = 0;
    bool failHookListening_ = false;
};

}  // namespace korvex
