#pragma once

#include <functional>
#include <vector>

#include "competitors/BotPath.h"
#include "engine/anim/Curve.h"
#include "engine/content/Fields.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/particles/FloatCurveField.h"
#include "engine/sprites/SpriteRenderer.h"
#include "race/Stickman.h"

namespace korvex {

/// A bot: a runner whose inputs come from its route through the level's path graph. It steers
/// to the next node, jumps where the route climbs, hooks where a node allows it, uses its
/// powerup after a random wait, and sets its speed and reaction delay every frame from how far
/// it is from the player in race progress and from its start boost.
class SmartDummy : public Stickman {
public:
    /// Shows the carried powerup above the bot; may be absent.
    engine::Ref<engine::SpriteRenderer> skillIcon;
    /// Reaction delay before a decided jump, hook or powerup use; recomputed every frame.
    float delay = 0;
    /// After using its powerup the bot gets the same one again.
    bool infiniteSkills = false;
    float difficultyMultiplier = 1;
    /// Start-boost strength by the bot's own race progress.
    engine::FloatCurve startBoostCurve;
    /// Difficulty by (player progress - bot progress).
    engine::FloatCurve distanceDifficultyCurve;
    /// Normally 0 to 1.
    float difficultyFactor = 0;
    ENGINE_FIELDS(SmartDummy, skillIcon, delay, infiniteSkills, difficultyMultiplier, startBoostCurve,
                  distanceDifficultyCurve, difficultyFactor)

    float boostStart = 0;
    float distanceDifficulty = 0;
    /// The route, first node first.
    std::vector<engine::Ref<PathNode>> path;
    int32_t currentNode = 0;
    /// Time until another decided jump is allowed.
    float jumpTimer = 0;
    /// A press is due: set by a delayed action, consumed in the next step.
    bool jump = false;
    bool hook = false;
    /// A hook press was already issued for the hook point now in range.
    bool hookAux = false;
    bool wallJumping = false;
    bool waitingForBoost = false;
    bool preventJumping = false;

    /// The node steered to; null without a route.
    PathNode* GetTargetNode() const;
    /// A new route from `node`, steered from its start.
    void RedirectTo(PathNode* node);
    void SetPreventJumping(bool prevent) { preventJumping = prevent; }
    void SetWallJumping(bool wallJump) { wallJumping = wallJump; }

    void CollectSkill(const SkillSO* skill) override;
    void SkillInput(bool input) override;
    void UpdateMe() override;
    /// Bots race only a course with exactly one sound bot path.
    engine::Result<void> CheckCourse() const override;

    /// Speed, reaction delay and the runner values they drive, from difficultyFactor.
    void CalculateDifficulty();
    /// Press jump / hook `delay` seconds from now.
    void Jump();
    void Hook();
    engine::Routine WaitForAction(float seconds, std::function<void()> callback);

    /// The point of segment v-w nearest to p.
    static engine::Vec2 ProjectPointIntoSegment(engine::Vec2 p, engine::Vec2 v, engine::Vec2 w);
    /// Distance from p to segment v-w; -1 when the segment has no length.
    static float DistancePointSegment(engine::Vec2 p, engine::Vec2 v, engine::Vec2 w);

protected:
    void OnStart() override;

private:
    /// Whether a hook point would take this bot's throw now.
    bool HookPointInRange() const;
    void ShowSkillIcon();
};

/// A runner that only stands at its start as a competitor: no input ever reaches it.
class StillDummy : public engine::Component {
protected:
    void OnStart() override;
};

/// Marks a runner whose path the course editor draws; nothing in a race reads it.
class DrawPlayerPath : public engine::Component {};

}  // namespace korvex
