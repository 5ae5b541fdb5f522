/*
 * Steers bots through trigger contacts: each handler climbs from the touching collider to a
 * SmartDummy and ignores contacts without one.
 */
#include "competitors/BotAreas.h"

#include <algorithm>

#include "competitors/SmartDummy.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"

namespace korvex {

SmartDummy* IAAreaRect::BotOf(engine::Collider& other) {
    return other.gameObject().GetComponentInParent<SmartDummy>();
}

void RedirectPath::OnTriggerEnter(engine::Collider& other) {
    PathNode* node = redirectNode.Get();
    if (SmartDummy* bot = BotOf(other); bot && node) bot->RedirectTo(node);
}

void BotWallJump::OnTriggerEnter(engine::Collider& other) {
    SmartDummy* bot = BotOf(other);
    if (!bot) return;
    const PathNode* target = bot->GetTargetNode();
    // A list whose references all resolve to null counts as empty and so admits every bot.
    const bool anyNode =
        std::none_of(specificNodes.begin(), specificNodes.end(), [](const auto& n) { return n.Get(); });
    // The target is compared only on entry; a bot rerouted while inside keeps its state until it
    // leaves.
    if (anyNode || std::any_of(specificNodes.begin(), specificNodes.end(),
                               [target](const auto& n) { return target && n.Get() == target; }))
        bot->SetWallJumping(true);
}

void BotWallJump::OnTriggerExit(engine::Collider& other) {
    if (SmartDummy* bot = BotOf(other)) bot->SetWallJumping(false);
}

}  // namespace korvex
