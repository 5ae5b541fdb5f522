// The runner's in-race skills and hits.
#include <cmath>

#include "engine/content/ObjectTemplate.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Body.h"
#include "engine/platform/Log.h"
#include "race/Game.h"
#include "race/RaceChannels.h"
#include "race/SharedParticles.h"
#include "race/Stickman.h"
#include "race/weapons/Bomb.h"
#include "race/weapons/Missile.h"
#include "race/weapons/Saw.h"

namespace korvex {

namespace {

using engine::Vec2;

/// A bomb thrown with a parameter in this open range flies; others drop.
constexpr float kThrowParameterMax = 2;
/// Closer than this to the player's runner, a bomb is thrown straight down at it.
constexpr float kDropNearPlayer = 3;
constexpr float kStunSeconds = 0.2f;
constexpr float kImmunitySeconds = 2;

// Places a weapon from its template and returns its W component. Null covers an empty template
// reference, a failed creation and a missing W, so callers set owner and motion only inside the
// null check.
template <typename W>
W* Launch(const engine::ObjectTemplateRef& weapon, Vec2 at) {
    if (!weapon) return nullptr;
    auto made = engine::Instantiate(weapon, at, 0);
    if (!made) {
        engine::Log::Warning("Arma \"" + weapon.address() + "\": " + made.error());
        return nullptr;
    }
    W* component = made.value()->GetComponent<W>();
    if (!component) engine::Log::Warning("Arma \"" + weapon.address() + "\" não tem o componente esperado");
    return component;
}

Vec2 PositionOf(const engine::Ref<engine::GameObject>& origin, const engine::Transform& fallback) {
    engine::GameObject* o = origin.Get();
    return o ? o->transform().position2D() : fallback.position2D();
}

}  // namespace

// Fires the held skill and spends it: each case either sets state on the runner or launches a
// weapon and fills in its fields. The report and the clearing after the switch run even when no
// weapon could be created.
void Stickman::SkillInput(bool input) {
    if (inputBlocked || GetSkillFactor() < 1) return;
    // A boost request lives for one call: the frame step takes it before the next.
    boostInput = false;
    if (!currentSkill || !input) return;
    if (engine::Animator* anim = myAnim.Get()) anim->SetTrigger("Skill-Throw");
    PlayerEntity* self = this;
    Game* game = Game::ST().Get();
    // The parameter is read differently by skill: bombs use it to choose between throwing and
    // dropping, saws as their lifetime, invincibility as its timer; boost and missile do not read
    // it here.
    switch (currentSkill->skillType) {
        case PowerupSkill::Boost:
            boostInput = true;
            break;
        case PowerupSkill::Bomb: {
            Vec2 at = PositionOf(bombOrigin, transform());
            if (Bomb* bomb = Launch<Bomb>(bombaTemplate, at)) {
                bomb->owner = RefTo<PlayerEntity>();
                float p = currentSkill->parameter;
                engine::Body* body = bomb->GetComponent<engine::Body>();
                Stickman* player = game ? game->mainPlayer.Get() : nullptr;
                // A parameter of 1 throws the bomb; 0 or 2 leaves its velocity untouched.
                if (body && p > 0 && p < kThrowParameterMax) {
                    // The default throw goes up and left at about (-7.1, 7.1); a player further
                    // ahead in the race gets about (25, 12.5) instead. When the main player
                    // throws, the distance to itself is 0, so the straight drop is chosen.
                    Vec2 velocity = Vec2(-1, 1).Normalized() * 10;
                    if (player && Vec2::Distance(player->transform().position2D(), transform().position2D()) <
                                      kDropNearPlayer)
                        velocity = {0, -10};
                    else if (player && player->GetProgress() > GetProgress())
                        velocity = Vec2(1, 0.5f).Normalized() * 28;
                    body->SetVelocity(velocity);
                }
            }
            break;
        }
        case PowerupSkill::Missile: {
            Vec2 d{facingLeft ? -1.0f : 1.0f, 0};
            Vec2 at = PositionOf(missileOrigin, transform());
            PlayerEntity* target = nullptr;
            // Chosen before the launch, with this runner excluded. Without a game there is no
            // target to hand over, and the missile still gets the facing direction as its
            // velocity.
            if (game)
                target = Missile::ChooseTarget(game->competitors, at, transform().position2D(), d, self);
            if (Missile* missile = Launch<Missile>(missileTemplate, at)) {
                missile->owner = RefTo<PlayerEntity>();
                if (target) missile->target = target->RefTo<PlayerEntity>();
                missile->velocity = d;
            }
            break;
        }
        case PowerupSkill::Saw:
            if (Saw* saw = Launch<Saw>(serraTemplate, transform().position2D())) {
                saw->owner = RefTo<PlayerEntity>();
                saw->flipped = facingLeft;
                saw->lifetime = currentSkill->parameter;
            }
            break;
        case PowerupSkill::Invincible:
            invincibleSkillTimer = currentSkill->parameter;
            break;
    }
    // This has to come before the clearing below, since the reported name is read from the held
    // skill.
    Game::Report(RunnerEvent::Kind::SkillFire, *this, std::string(engine::EnumName(currentSkill->skillType)));
    currentSkill = nullptr;
}

// Stuns the runner and shows it, unless it is finishing, has finished or is invincible; those hits
// change nothing. HitRecover later ends the dizzy state.
void Stickman::HitPlayer(PlayerEntity* owner, const std::string& cause) {
    if (finishing || hasFinished || invincibleSkillTimer > 0) return;
    float time = engine::Time::GameTime();
    haltCommands = true;
    isHit = true;
    // Stored as a point in game time, not a length: hit at 10 s with a multiplier of 0.5, the
    // value is 10.1 s.
    hitRecoverTime = time + kStunSeconds * skills.recoverMultiplier;
    Game::Report(RunnerEvent::Kind::Hit, *this, cause, owner);
    CrossFade("Dizzy", 0.2f);
    if (engine::Transform* dizzy = myDizzy.Get()) dizzy->gameObject().SetActive(true);

    if (SharedParticles* shared = SharedParticles::ST().Get())
        if (engine::ParticleSystem* burst = shared->explosionParticles.Get())
            burst->Emit(1, transform().position2D() + Vec2(0, 1), 0, burst->startColor);
    Play("spikes_hit");
    Play("damage_taken");
    if (engine::ParticleSystem* ps = recoverPowerupParticle.Get()) ps->Play();

    const RaceChannels& links = RaceChannels::Get();
    // The main player gets the overlay whoever caused the hit. Other victims produce a message
    // only when the main player is the owner and the cause is not empty.
    if (isMainPlayer) {
        if (links.hudActivateDamageOverlay) links.hudActivateDamageOverlay();
    } else if (!cause.empty() && owner && owner->isMainPlayer && links.hudShowHitMessage) {
        // The victim's name may come from the backend: the HUD escapes it for rich text.
        links.hudShowHitMessage(playerName, cause);
    }
}

void Stickman::HitRecover() {
    if (isMainPlayer)
        if (Game* game = Game::ST().Get()) game->OnPlayerHit();
    isHit = false;
    isImmune = true;
    immunityEndTime = engine::Time::GameTime() + kImmunitySeconds * skills.recoverMultiplier;
    if (engine::Transform* dizzy = myDizzy.Get()) dizzy->gameObject().SetActive(false);
    // The stun held the figure dizzy; it runs again.
    if (!finishing) CrossFade("Movement", 0.2f);
}

}  // namespace korvex
