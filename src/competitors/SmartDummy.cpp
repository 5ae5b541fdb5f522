/*
 * Drives a runner by writing its inputs from a route of nodes. Each UpdateMe recomputes the
 * difficulty, compares the bot's place with the segment leading to the current node, and decides
 * on presses. A decided jump or hook starts a routine that sets a flag after `delay`; a later
 * UpdateMe copies the flag into the input and clears it, so a press lasts one step. Inputs stay
 * blocked until the game's start event.
 */
#include "competitors/SmartDummy.h"

#include <algorithm>

#include "engine/content/ContentErrors.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/platform/Log.h"
#include "race/Game.h"
#include "race/RaceChannels.h"

namespace korvex {

namespace {

// A route node this far above the bot's nearest point of its segment calls for a jump.
constexpr float kJumpHeight = 4;
constexpr float kMinJumpInterval = 0.3f;

}  // namespace

void SmartDummy::OnStart() {
    Stickman::OnStart();
    movHorizontal = 0;
    inputBlocked = true;
    if (Game* game = Game::ST().Get()) {
        game->competitors.push_back(RefTo<PlayerEntity>());
        game->onGameStart.Subscribe(*this, [](SmartDummy& bot) {
            bot.inputBlocked = false;
            bot.movHorizontal = 0;
        });
    }
    // Without a sound course `path` stays empty: GetTargetNode then returns null, and UpdateMe
    // stops after the difficulty and the icon.
    if (auto course = CheckBotCourse(); !course)
        engine::ReportContentError("SmartDummy \"" + gameObject().name() +
                                   "\" has no route: " + course.error());
    else if (BotPath* botPath = BotPath::Find())
        path = BuildRoute(botPath->firstNode.Get(), engine::Rng());
    currentNode = 0;
    CalculateDifficulty();
    // A powerup already carried at the start goes through CollectSkill too, because that is what
    // schedules its use.
    if (currentSkill) CollectSkill(currentSkill);
}

engine::Result<void> SmartDummy::CheckCourse() const {
    return CheckBotCourse();
}

PathNode* SmartDummy::GetTargetNode() const {
    if (currentNode < 0 || currentNode >= static_cast<int32_t>(path.size())) return nullptr;
    return path[static_cast<size_t>(currentNode)].Get();
}

void SmartDummy::RedirectTo(PathNode* node) {
    path = BuildRoute(node, engine::Rng());
    // The index counts within `path`, so a new route needs it reset.
    currentNode = 0;
}

void SmartDummy::CalculateDifficulty() {
    const float f = difficultyFactor;
    // At factor 0 the delay is 0.05 s and the speed is drawn from 0.1..0.2; at 1 there is no delay
    // and the range is 0.27..0.4. UpdateMe comes here every step, so the speed is drawn anew each
    // time.
    delay = std::clamp((1 - f) * 0.05f, 0.0f, 1.0f);
    skills.speed = engine::Rng().Range(0.17f * f + 0.1f, 0.2f * f + 0.2f);
    skills.Calculate();
}

void SmartDummy::UpdateMe() {
    Stickman::UpdateMe();

    const Game* game = Game::ST().Get();
    const Stickman* player = game ? game->mainPlayer.Get() : nullptr;
    const float own = GetProgress();
    const float playerProgress = player ? player->GetProgress() : 0.0f;
    // The share falls by a sixth per position: position 3 with a curve value of 0.8 gives 0.5 x
    // 0.8 = 0.4.
    boostStart = (6.0f - static_cast<float>(position)) / 6.0f * startBoostCurve.Evaluate(own);
    distanceDifficulty = distanceDifficultyCurve.Evaluate(playerProgress - own);
    difficultyFactor = std::max(distanceDifficulty, boostStart) * difficultyMultiplier;
    CalculateDifficulty();

    ShowSkillIcon();

    // Keeps running below zero; both jump branches wait for a negative value.
    jumpTimer -= engine::Time::Delta();
    const PathNode* target = GetTargetNode();
    if (!target) return;
    const engine::Vec2 at = transform().position2D();
    const engine::Vec2 goal = target->transform().position2D();

    if (!inputBlocked) inputX = goal.x >= at.x ? 1.0f : -1.0f;

    if (!wallJumping) {
        const PathNode* from = currentNode > 0 ? path[static_cast<size_t>(currentNode - 1)].Get() : target;
        const engine::Vec2 start = from ? from->transform().position2D() : goal;
        // A segment without length (still at the first node) decides no jump.
        if (DistancePointSegment(at, start, goal) >= 0) {
            // On a segment from (0, 0) to (10, 10), a bot at (10, 0) has its nearest point at (5,
            // 5), 5 above it, and jumps. From (8, 2) the nearest point is again (5, 5), but only 3
            // above, so it does not.
            const engine::Vec2 nearest = ProjectPointIntoSegment(at, start, goal);
            if (nearest.y - at.y > kJumpHeight && jumpTimer < 0) {
                // With a factor of 0 to 1 the delay is at most 0.05 s, so the minimum interval
                // decides.
                jumpTimer = std::max(kMinJumpInterval, delay);
                if (!preventJumping) Jump();
            }
        }
        // A due boost is held back while the bot is wall jumping. If the carried powerup is no
        // longer a Boost by then, the wait just ends.
        if (waitingForBoost) {
            waitingForBoost = false;
            if (currentSkill && currentSkill->skillType == PowerupSkill::Boost) SkillInput(true);
        }
    } else if (jumpTimer < 0) {
        jumpTimer = std::max(kMinJumpInterval, delay) * engine::Rng().Range(0.9f, 1.1f);
        if (!preventJumping) Jump();
    }

    // The flag is cleared even while input is blocked, so a press that falls due before the start
    // is dropped, not saved up.
    if (!inputBlocked) jumpInput = jump;
    jump = false;

    // hookAux lets one Hook through per stretch in range: the point must leave range, or the
    // target must be a node without grabHook, before the next.
    if (HookPointInRange() && target->grabHook) {
        if (!hookAux) Hook();
        hookAux = true;
    } else {
        hookAux = false;
    }

    if (!inputBlocked) fireInput = hook;
    hook = false;

    // The index stops at the last node, so the bot keeps steering to it instead of running out of
    // route.
    if (currentNode < static_cast<int32_t>(path.size()) - 1 && target->GetRect().Contains(at)) ++currentNode;
}

bool SmartDummy::HookPointInRange() const {
    // Asked now, from where the bot stands after its step, and while it swings too.
    const auto& query = RaceChannels::Get().hookPointInRange;
    if (!query) return false;
    return query(transform().position2D(), facingLeft ? -1.0f : 1.0f);
}

void SmartDummy::ShowSkillIcon() {
    engine::SpriteRenderer* icon = skillIcon.Get();
    if (!icon) return;
    icon->SetEnabled(currentSkill != nullptr);
    if (currentSkill && icon->sprite != currentSkill->buttonIcon) icon->sprite = currentSkill->buttonIcon;
}

void SmartDummy::Jump() {
    if (!gameObject().activeInHierarchy()) return;
    StartRoutine(WaitForAction(delay, [this] { jump = true; }));
}

void SmartDummy::Hook() {
    StartRoutine(WaitForAction(delay, [this] { hook = true; }));
}

// The parameters are taken by value because the coroutine outlives the call: a reference to the
// lambda passed in would dangle after the wait.
engine::Routine SmartDummy::WaitForAction(float seconds, std::function<void()> callback) {
    co_await engine::WaitSeconds(seconds);
    if (callback) callback();
}

void SmartDummy::CollectSkill(const SkillSO* skill) {
    Stickman::CollectSkill(skill);
    if (!skill) return;
    // Only the kinds listed below get a timer; the bot does not schedule a use for others.
    float wait = 0;
    switch (skill->skillType) {
        case PowerupSkill::Boost:
        case PowerupSkill::Bomb:
        case PowerupSkill::Missile:
            wait = engine::Rng().Range(2.0f, 6.0f);
            break;
        case PowerupSkill::Saw:
        case PowerupSkill::Invincible:
            wait = engine::Rng().Range(1.0f, 4.0f);
            break;
        default:
            return;
    }
    const PowerupSkill type = skill->skillType;
    // A Boost only raises a flag, which UpdateMe acts on once the bot is off the wall; the others
    // are used at once.
    StartRoutine(WaitForAction(delayToSkill + wait + 2 * delay, [this, type] {
        if (type == PowerupSkill::Boost)
            waitingForBoost = true;
        else
            SkillInput(true);
    }));
}

void SmartDummy::SkillInput(bool input) {
    // Read before the base call, which may change currentSkill. With infiniteSkills, collecting
    // again schedules the next use, so the cycle repeats.
    const SkillSO* carried = currentSkill;
    Stickman::SkillInput(input);
    if (infiniteSkills && carried) CollectSkill(carried);
}

engine::Vec2 SmartDummy::ProjectPointIntoSegment(engine::Vec2 p, engine::Vec2 v, engine::Vec2 w) {
    const engine::Vec2 vw = w - v;
    const float lengthSquared = engine::Vec2::Dot(vw, vw);
    // A segment without length would divide by zero below.
    if (lengthSquared == 0) return v;
    const float t = std::clamp(engine::Vec2::Dot(p - v, vw) / lengthSquared, 0.0f, 1.0f);
    return v + vw * t;
}

float SmartDummy::DistancePointSegment(engine::Vec2 p, engine::Vec2 v, engine::Vec2 w) {
    // No distance is negative, so UpdateMe can tell this case by testing for >= 0.
    if (v == w) return -1;
    return engine::Vec2::Distance(p, ProjectPointIntoSegment(p, v, w));
}

// Registers the PlayerEntity on the same object, and does nothing when either it or the game is
// absent.
void StillDummy::OnStart() {
    Game* game = Game::ST().Get();
    auto* runner = GetComponent<PlayerEntity>();
    if (game && runner) game->competitors.push_back(runner->RefTo<PlayerEntity>());
}

}  // namespace korvex
