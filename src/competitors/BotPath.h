#pragma once

#include <string>
#include <vector>

#include "engine/content/Fields.h"
#include "engine/content/Result.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/core/Ref.h"
#include "engine/render/Rect.h"

namespace korvex {

/// A rectangle relative to its node: `x, y` its lower-left corner.
struct PathRect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    ENGINE_FIELDS(PathRect, x, y, width, height)
};

/// One waypoint of the bots' path graph. A bot steering to it counts it reached once the bot's
/// position lies inside its world rectangle.
class PathNode : public engine::Component {
public:
    /// The nodes that may follow this one; none ends a route.
    std::vector<engine::Ref<PathNode>> connections;
    PathRect bounds;
    /// A bot steering here may fire its hook.
    bool grabHook = true;
    ENGINE_FIELDS(PathNode, connections, bounds, grabHook)

    /// `bounds` moved by the node's position.
    engine::Rect GetRect() const;

protected:
    void OnCreate() override;
};

/// The root of a level's path graph; a level with bots holds exactly one.
class BotPath : public engine::Component {
public:
    engine::Ref<PathNode> firstNode;
    ENGINE_FIELDS(BotPath, firstNode)

    /// Whether route building can run on this graph: a root, every connection present, no
    /// cycle. The error names the nodes at fault.
    engine::Result<void> CheckGraph() const;

    // Course editing; a race calls none of these.
    /// The nodes reachable from firstNode, depth first, each once.
    std::vector<PathNode*> GetAllNodes() const;
    /// Every reachable node that has `node` among its connections.
    std::vector<PathNode*> GetParents(const PathNode* node) const;
    /// Cuts every connection that leads back onto the walk that reached it. Returns an empty list.
    std::vector<PathNode*> ValidateForCyclicReferences();
    /// Names the reachable nodes "Path Node <i>" and orders them so among their siblings.
    void NumerateAccordingly();
    /// Drops missing connections, cuts cycles, renumbers and destroys the unreachable nodes.
    std::vector<PathNode*> Revalidate();

    /// The scene's only path; null when there is none or more than one.
    static BotPath* Find();
};

/// A route from `start`: while the last node has connections, one of them drawn uniformly.
/// A node already on the route is never appended again, so a faulty graph cannot loop.
std::vector<engine::Ref<PathNode>> BuildRoute(PathNode* start, engine::Random& random);

/// Whether the scene's bots can build routes: a single BotPath with a sound graph wherever a
/// bot is placed. The error names what is wrong.
engine::Result<void> CheckBotCourse();

}  // namespace korvex
