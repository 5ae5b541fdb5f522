#pragma once

#include <vector>

#include "competitors/BotPath.h"
#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace korvex {

class SmartDummy;

/// Base of the trigger areas that steer bots; the trigger collider sits on the same object.
class IAAreaRect : public engine::Component {
protected:
    /// The bot whose collider `other` is; null for anything else.
    static SmartDummy* BotOf(engine::Collider& other);
};

/// Sends a bot that enters it on a new route from `redirectNode`.
class RedirectPath : public IAAreaRect {
public:
    engine::Ref<PathNode> redirectNode;
    ENGINE_FIELDS(RedirectPath, redirectNode)

protected:
    void OnTriggerEnter(engine::Collider& other) override;
};

/// Inside it a bot jumps again and again, off wall after wall, instead of jumping where its
/// route climbs.
class BotWallJump : public IAAreaRect {
public:
    /// Only bots steering to one of these; empty: every bot.
    std::vector<engine::Ref<PathNode>> specificNodes;
    ENGINE_FIELDS(BotWallJump, specificNodes)

protected:
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
};

}  // namespace korvex
