/*
 * Checks, walks and edits the directed graph of waypoints that bots follow, and draws random
 * routes through it. CheckBotCourse and CheckGraph read the graph without changing it and refuse
 * one with a gap or a loop. Revalidate repairs it in place: it drops empty links, cuts loops,
 * renames the nodes and destroys the leftovers, in that order. BuildRoute takes one random link
 * after another and keeps its own record of visited nodes, so it ends even on a graph that was not
 * checked. Nodes are compared by address, so their names may repeat.
 */
#include "competitors/BotPath.h"

#include <algorithm>
#include <deque>
#include <unordered_map>
#include <unordered_set>

#include "competitors/SmartDummy.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Log.h"

namespace korvex {

namespace {

std::string NodeName(const PathNode& node) {
    return "\"" + node.gameObject().name() + "\"";
}

// A linear search by address: the lists stay in visiting order, at a cost that grows with the
// square of the node count over a full walk.
bool Contains(const std::vector<PathNode*>& list, const PathNode* node) {
    return std::find(list.begin(), list.end(), node) != list.end();
}

}  // namespace

// --- nodes -------------------------------------------------------------------------------------

engine::Rect PathNode::GetRect() const {
    // Only the position is applied, so turning or scaling the node leaves its rectangle unchanged.
    const engine::Vec2 at = transform().position2D();
    return {at.x + bounds.x, at.y + bounds.y, bounds.width, bounds.height};
}

void PathNode::OnCreate() {
    // A zero in either size replaces the whole rectangle, offset included, with a 4 by 4 square
    // centred on the node. For a node at (10, 5) it spans 8 to 12 across and 3 to 7 up.
    if (bounds.width == 0 || bounds.height == 0) bounds = {-2, -2, 4, 4};
}

// --- the graph ---------------------------------------------------------------------------------

engine::Result<void> BotPath::CheckGraph() const {
    const PathNode* root = firstNode.Get();
    if (!root) return engine::Failure("BotPath \"" + gameObject().name() + "\" has no firstNode");
    // Depth first, keeping the walk so a cycle can be named node by node.
    enum class Mark { OnWalk, Done };
    // A node not in the map has not been met yet. OnWalk means its links are still being followed;
    // Done means everything below it was walked without a loop, so reaching it again over another
    // branch is no error.
    std::unordered_map<const PathNode*, Mark> marks;
    std::vector<const PathNode*> walk;
    struct Frame {
        const PathNode* node;
        size_t next;
    };
    // An explicit stack replaces recursion, so a long course cannot exhaust the call stack. It is
    // pushed and popped together with `walk`, which holds the same nodes in the same order.
    std::vector<Frame> stack{{root, 0}};
    marks[root] = Mark::OnWalk;
    walk.push_back(root);
    while (!stack.empty()) {
        // This reference must not be used after the push_back below, which may move the frames in
        // memory.
        Frame& top = stack.back();
        if (top.next == top.node->connections.size()) {
            marks[top.node] = Mark::Done;
            walk.pop_back();
            stack.pop_back();
            continue;
        }
        // The index moves on before the descent, so coming back to this frame continues with the
        // following link.
        const size_t entry = top.next++;
        const PathNode* next = top.node->connections[entry].Get();
        if (!next)
            return engine::Failure("path node " + NodeName(*top.node) + " has a missing connection (entry " +
                                   std::to_string(entry) + ")");
        auto mark = marks.find(next);
        if (mark == marks.end()) {
            marks[next] = Mark::OnWalk;
            walk.push_back(next);
            stack.push_back({next, 0});
        } else if (mark->second == Mark::OnWalk) {
            // Only the loop itself is named. With a walk of A, B, C and a link from C to B, the
            // text reads "B" -> "C" -> "B", and A is left out because it merely leads there.
            std::string cycle;
            auto from = std::find(walk.begin(), walk.end(), next);
            for (auto it = from; it != walk.end(); ++it) cycle += NodeName(**it) + " -> ";
            return engine::Failure("the bot path has a cycle: " + cycle + NodeName(*next));
        }
    }
    return {};
}

std::vector<PathNode*> BotPath::GetAllNodes() const {
    std::vector<PathNode*> found;
    std::vector<PathNode*> stack;
    if (PathNode* root = firstNode.Get()) stack.push_back(root);
    while (!stack.empty()) {
        PathNode* node = stack.back();
        stack.pop_back();
        // A node can be pushed once per link that leads to it. Dropping repeats here keeps the
        // result unique and also ends the walk on a graph with loops.
        if (Contains(found, node)) continue;
        found.push_back(node);
        // Reversed so the first connection is walked first.
        for (auto it = node->connections.rbegin(); it != node->connections.rend(); ++it)
            if (PathNode* next = it->Get()) stack.push_back(next);
    }
    return found;
}

std::vector<PathNode*> BotPath::GetParents(const PathNode* node) const {
    std::vector<PathNode*> parents;
    std::vector<PathNode*> seen;
    std::vector<PathNode*> stack;
    // The walk neither starts at `node` nor passes through it: in a graph without loops, nothing
    // beyond it can link back to it. Asking for the root's parents therefore gives an empty list.
    if (PathNode* root = firstNode.Get(); root && root != node) stack.push_back(root);
    while (!stack.empty()) {
        PathNode* current = stack.back();
        stack.pop_back();
        if (Contains(seen, current)) continue;
        seen.push_back(current);
        for (const auto& ref : current->connections) {
            PathNode* next = ref.Get();
            if (!next) continue;
            if (next == node) {
                // A parent with two links to `node` is listed once.
                if (!Contains(parents, current)) parents.push_back(current);
            } else {
                stack.push_back(next);
            }
        }
    }
    return parents;
}

std::vector<PathNode*> BotPath::ValidateForCyclicReferences() {
    struct Pending {
        PathNode* node;
        // Each branch carries its own list of ancestors. Two branches that meet at a shared node
        // are therefore no loop; only a link back to a node on the same walk is.
        std::vector<PathNode*> walk;
    };
    std::deque<Pending> queue;
    queue.push_back({firstNode.Get(), {}});
    while (!queue.empty()) {
        Pending pending = std::move(queue.front());
        queue.pop_front();
        PathNode* node = pending.node;
        std::vector<PathNode*> walk = std::move(pending.walk);
        while (true) {
            if (!node) {
                std::string names;
                for (const auto& q : queue)
                    if (q.node) names += q.node->gameObject().name() + " ";
                engine::Log::Warning(names + "??????");
                break;
            }
            walk.push_back(node);
            auto& links = node->connections;
            auto back = std::find_if(links.begin(), links.end(),
                                     [&](const auto& ref) { return ref.Get() && Contains(walk, ref.Get()); });
            if (back != links.end()) {
                links.erase(back);
                break;
            }
            if (links.empty()) break;
            // The other links wait with a copy of the walk up to this node, while this branch goes
            // on down the first link and extends its own list.
            for (size_t i = 1; i < links.size(); ++i) queue.push_back({links[i].Get(), walk});
            node = links.front().Get();
        }
    }
    return {};
}

void BotPath::NumerateAccordingly() {
    // The engine keeps no way to reorder siblings by hand; the names carry the order.
    const auto nodes = GetAllNodes();
    // Numbers follow the depth-first order: the root is 0, the node behind its first connection is
    // 1, and so on down that branch before the next.
    for (size_t i = 0; i < nodes.size(); ++i)
        nodes[i]->gameObject().SetName("Path Node " + std::to_string(i));
}

std::vector<PathNode*> BotPath::Revalidate() {
    std::vector<PathNode*> below;
    gameObject().GetComponentsInChildren(below, true);
    // Empty links go first, because the loop search treats one as the end of a branch and logs a
    // warning for it.
    for (PathNode* node : below) std::erase_if(node->connections, [](const auto& ref) { return !ref.Get(); });
    auto result = ValidateForCyclicReferences();
    NumerateAccordingly();
    // Only nodes collected in `below` can be destroyed, so an unreachable node elsewhere in the
    // scene stays. The whole object goes, along with its other components.
    const auto reachable = GetAllNodes();
    for (PathNode* node : below)
        if (!Contains(reachable, node)) engine::Destroy(&node->gameObject());
    return result;
}

BotPath* BotPath::Find() {
    const auto paths = engine::FindObjectsOfType<BotPath>();
    return paths.size() == 1 ? paths.front() : nullptr;
}

std::vector<engine::Ref<PathNode>> BuildRoute(PathNode* start, engine::Random& random) {
    std::vector<engine::Ref<PathNode>> route;
    if (!start) return route;
    route.push_back(start->RefTo<PathNode>());
    std::unordered_set<const PathNode*> onRoute{start};
    std::vector<PathNode*> choices;
    for (PathNode* last = start;;) {
        // Nodes already visited are left out before the draw, so the remaining links share the
        // chance evenly. A link entered twice counts twice: with links to A, A and B, A is drawn
        // two times in three.
        choices.clear();
        for (const auto& ref : last->connections)
            if (PathNode* next = ref.Get(); next && !onRoute.contains(next)) choices.push_back(next);
        if (choices.empty()) break;
        // Relies on the draw excluding its upper bound, since size() is one past the last index. A
        // draw is made even when a single choice is left.
        last = choices[static_cast<size_t>(random.Range(0, static_cast<int>(choices.size())))];
        onRoute.insert(last);
        route.push_back(last->RefTo<PathNode>());
    }
    return route;
}

engine::Result<void> CheckBotCourse() {
    const auto bots = engine::FindObjectsOfType<SmartDummy>(true);
    // A level without bots passes whatever paths it holds.
    if (bots.empty()) return {};
    const auto paths = engine::FindObjectsOfType<BotPath>(true);
    if (paths.size() != 1) {
        std::string names;
        for (const SmartDummy* bot : bots)
            names += (names.empty() ? "\"" : ", \"") + bot->gameObject().name() + "\"";
        return engine::Failure("the level has bots (" + names + ") and " + std::to_string(paths.size()) +
                               " BotPath objects; bots need exactly one");
    }
    return paths.front()->CheckGraph();
}

}  // namespace korvex
