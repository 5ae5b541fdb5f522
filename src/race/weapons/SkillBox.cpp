/*
 * Gives a skill to a runner that touches the box. The touch looks for a runner above the collider
 * and passes it to the collect step, which takes the override or a draw by rank, hands it over and
 * restarts the countdown. The frame step runs that countdown and brings the box back once it
 * passes below zero.
 */
#include "race/weapons/SkillBox.h"

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "persistence/settings/KorvexSettings.h"
#include "race/Game.h"
#include "race/Stickman.h"

namespace korvex {

void SkillBox::OnCreate() {
    if (auto* anim = GetComponent<engine::Animator>()) animator = anim->RefTo<engine::Animator>();
    ShowAvailable();
}

void SkillBox::OnFrame() {
    delay -= engine::Time::Delta();
    if (delay < 0 && !available) {
        available = true;
        if (auto* anim = animator.Get()) anim->Play("Recover");
        ShowAvailable();
    }
}

void SkillBox::OnTriggerEnter(engine::Collider& other) {
    if (Stickman* runner = other.gameObject().GetComponentInParent<Stickman>()) CollectSkill(*runner);
}

void SkillBox::CollectSkill(Stickman& runner) {
    // Exactly 0 still counts as waiting, so with the default delay a box can first be taken after
    // a frame step has made it negative.
    if (delay >= 0 || runner.GetCurrentSkill()) return;
    const SkillSO* skill = skillOverride ? skillOverride.Get() : GenerateSkill(runner);
    // Tables that give nothing leave the box as it is.
    if (!skill) return;
    runner.CollectSkill(skill);
    delay = delayToCatch;
    if (auto* anim = animator.Get()) anim->Play("Collect");
    available = false;
    ShowAvailable();
}

const SkillSO* SkillBox::GenerateSkill(const Stickman& runner, engine::Random& random) const {
    const KorvexSettings* settings = KorvexSettings::GetDefaultSettings();
    if (!settings) return nullptr;
    Game* game = Game::ST().Get();
    int rank = game ? game->GetPlayerRank(&runner) : -1;
    const SkillWeightMapList* table = settings->GetSkillsForRank(rank);
    if (!table) return nullptr;
    std::vector<float> weights;
    weights.reserve(table->mapping.size());
    // An entry without a skill keeps its place at weight 0, so weights and mapping stay matched
    // index for index.
    for (const auto& entry : table->mapping) weights.push_back(entry.skill ? entry.weight : 0.0f);
    const SkillWeightMap* chosen = KorvexSettings::RandomWeighted(table->mapping, weights, random);
    return chosen ? chosen->skill.Get() : nullptr;
}

void SkillBox::ShowAvailable() {
    if (engine::ShapeRenderer* shape = look.Get()) shape->fillColor.a = available ? 1.0f : 0.25f;
}

}  // namespace korvex
