/*
 * Checks the graph of path nodes that bots run along: drawing routes through it, the authoring
 * calls that list and repair it, and the check that reports a faulty level. BotGraph builds a
 * small forked graph that its tests may alter with Connect before calling Go. BotGraphFaults
 * starts from a plain chain and breaks it in one way per parameter, then compares the error from
 * CheckBotCourse with what the bot logged. Nodes are compared by object name, through the two
 * Names helpers.
 */
#include "competitors/BotPath.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "game/competitors/BotFixture.h"
#include "support/LogCapture.h"

namespace korvex::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A reference to a missing node is listed as "?" rather than followed; the pointer overload below
// needs every pointer to be set.
std::vector<std::string> Names(const std::vector<engine::Ref<PathNode>>& route) {
    std::vector<std::string> names;
    for (const auto& node : route) names.push_back(node ? node->gameObject().name() : "?");
    return names;
}
std::vector<std::string> Names(const std::vector<PathNode*>& nodes) {
    std::vector<std::string> names;
    for (const PathNode* node : nodes) names.push_back(node->gameObject().name());
    return names;
}

/// A -> {B, C}, B -> D, C -> {D, E}: a graph whose routes fork and join.
class BotGraph : public BotFixture {
protected:
    void SetUp() override {
        BotFixture::SetUp();
        MakeBotRace();
        path = &MakePath();
        // A has to be made first, because MakeNode makes the first node of a path its firstNode.
        a = &MakeNode(*path, "A", {0, 1});
        b = &MakeNode(*path, "B", {10, 1});
        c = &MakeNode(*path, "C", {10, 5});
        d = &MakeNode(*path, "D", {20, 1});
        e = &MakeNode(*path, "E", {20, 5});
        Connect(*a, {b, c});
        Connect(*b, {d});
        Connect(*c, {d, e});
    }
    BotPath* path = nullptr;
    PathNode *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr, *e = nullptr;
};

TEST_F(BotGraph, RoutesFollowUniformlyDrawnConnectionsToALeaf) {
    Go();
    ASSERT_TRUE(path->CheckGraph().ok()) << path->CheckGraph().error();
    // The fixed seed makes the 400 routes the same on each run, so the tolerance below cannot fail
    // now and then. It allows 168 to 232 routes by B, D and 68 to 132 by C, D.
    engine::Random random(5);
    std::multiset<std::vector<std::string>> seen;
    for (int i = 0; i < 400; ++i) seen.insert(Names(BuildRoute(a, random)));
    const std::vector<std::string> abd{"A", "B", "D"}, acd{"A", "C", "D"}, ace{"A", "C", "E"};
    EXPECT_EQ(seen.count(abd) + seen.count(acd) + seen.count(ace), 400u) << "no other route exists";
    // Half the routes go by B; C's half splits again.
    EXPECT_NEAR(static_cast<double>(seen.count(abd)) / 400, 0.5, 0.08);
    EXPECT_NEAR(static_cast<double>(seen.count(acd)) / 400, 0.25, 0.08);

    // Equal seeds must give equal routes, so the route may depend on nothing but the graph and the
    // generator passed in.
    engine::Random first(9), second(9);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(Names(BuildRoute(a, first)), Names(BuildRoute(a, second)));
}

TEST_F(BotGraph, RouteBuildingNeverLoopsOnAFaultyGraph) {
    Connect(*d, {a});  // D -> A closes a cycle
    Connect(*e, {e});  // E -> E
    Go();
    EXPECT_FALSE(path->CheckGraph().ok());
    engine::Random random(1);
    for (int i = 0; i < 50; ++i) {
        const auto route = Names(BuildRoute(a, random));
        EXPECT_EQ(std::set<std::string>(route.begin(), route.end()).size(), route.size()) << "a node twice";
        // Without repeats the longest walk is A, then B or C, then D or E, so a route ends at
        // three nodes even though D and E now lead on.
        EXPECT_LE(route.size(), 3u);
    }
    EXPECT_TRUE(BuildRoute(nullptr, random).empty());
}

TEST_F(BotGraph, AuthoringWalksListAndCutTheGraph) {
    Go();
    // The walk goes depth first in connection order and lists a node at its first visit: D comes
    // after B and is not repeated under C.
    EXPECT_THAT(Names(path->GetAllNodes()), ElementsAre("A", "B", "D", "C", "E"));
    EXPECT_THAT(Names(path->GetParents(d)), ::testing::UnorderedElementsAre("B", "C"));
    EXPECT_TRUE(path->GetParents(a).empty());

    Connect(*e, {c});  // a cycle C -> E -> C
    // The call repairs the graph as it walks it: E is reached from C, so E's link back to C is
    // removed while C keeps its links to D and E.
    EXPECT_TRUE(path->ValidateForCyclicReferences().empty());
    EXPECT_TRUE(path->CheckGraph().ok()) << path->CheckGraph().error();
    EXPECT_TRUE(e->connections.empty()) << "the connection back onto the walk is cut";
    EXPECT_EQ(c->connections.size(), 2u);
}

TEST_F(BotGraph, RevalidateDropsMissingLinksAndUnreachableNodes) {
    // Held as a Ref and not a pointer, because the node is destroyed below and the Ref then tests
    // false. Nothing connects to it, which makes it unreachable.
    const engine::Ref<PathNode> stray = MakeNode(*path, "Stray", {50, 1}).RefTo<PathNode>();
    b->connections.push_back({});
    Go();
    path->Revalidate();
    engine().StepFrames(1);
    EXPECT_EQ(b->connections.size(), 1u);
    // The new names number the nodes in walk order, so B becomes 1, D 2 and C 3.
    EXPECT_THAT(Names(path->GetAllNodes()),
                ElementsAre("Path Node 0", "Path Node 1", "Path Node 2", "Path Node 3", "Path Node 4"));
    EXPECT_EQ(a->gameObject().name(), "Path Node 0");
    EXPECT_EQ(e->gameObject().name(), "Path Node 4");
    EXPECT_FALSE(stray) << "destroyed";
    EXPECT_EQ(path->gameObject().childCount(), 5u);
}

// --- the check at level load ---------------------------------------------------------------------

struct GraphFault {
    // Selects the fault built in the test body and also names the test case, so it must be unique
    // and made of letters and digits only.
    const char* name;
    const char* problem;
};

class BotGraphFaults : public BotFixture, public ::testing::WithParamInterface<GraphFault> {};

TEST_P(BotGraphFaults, AreContentErrorsNamingTheNodes) {
    const std::string fault = GetParam().name;
    MakeBotRace();
    if (fault != "NoPath") {
        BotPath& path = MakePath();
        PathNode& a = MakeNode(path, "A", {0, 1});
        PathNode& b = MakeNode(path, "B", {10, 1});
        PathNode& c = MakeNode(path, "C", {20, 1});
        Connect(a, {&b});
        Connect(b, {&c});
        if (fault == "Cycle") Connect(c, {&a});
        // B already links to C as entry 0, so the empty link is entry 1, as the expected message
        // says.
        if (fault == "MissingConnection") b.connections.push_back({});
        if (fault == "NoFirstNode") path.firstNode.Reset();
        if (fault == "TwoPaths") MakeNode(*Root("Second Path").AddComponent<BotPath>(), "X", {0, 1});
    }
    SmartDummy& bot = MakeBot("Bot 1", 1);
    // Capturing has to begin before Go, since the bot reports its missing route when it starts.
    LogCapture log;
    Go();
    engine().StepFrames(1);

    auto checked = CheckBotCourse();
    ASSERT_FALSE(checked.ok());
    EXPECT_THAT(checked.error(), HasSubstr(GetParam().problem));
    // The bot stands without a route instead of building one forever.
    EXPECT_TRUE(bot.path.empty());
    EXPECT_THAT(log.Texts(engine::LogLevel::Error),
                ::testing::Contains(HasSubstr("SmartDummy \"Bot 1\" has no route: " + checked.error())));
    // The bot must also get through further frames with an empty route.
    engine().StepFrames(2);
}

INSTANTIATE_TEST_SUITE_P(
    , BotGraphFaults,
    ::testing::Values(GraphFault{"NoPath", "the level has bots (\"Bot 1\") and 0 BotPath objects"},
                      GraphFault{"TwoPaths", "and 2 BotPath objects; bots need exactly one"},
                      GraphFault{"NoFirstNode", "BotPath \"Bot Path\" has no firstNode"},
                      GraphFault{"Cycle", "the bot path has a cycle: \"A\" -> \"B\" -> \"C\" -> \"A\""},
                      GraphFault{"MissingConnection", "path node \"B\" has a missing connection (entry 1)"}),
    [](const auto& info) { return std::string(info.param.name); });

// The same missing path is an error in the NoPath case; only the presence of a bot makes it one.
TEST_F(BotFixture, ALevelWithoutBotsNeedsNoPath) {
    MakeBotRace();
    Go();
    EXPECT_TRUE(CheckBotCourse().ok());
}

TEST_F(BotFixture, PathNodesWithoutBoundsGetAFourUnitSquare) {
    MakeBotRace();
    PathNode& node = MakeNode(MakePath(), "N", {10, 2}, {0, 0});
    Go();
    // A square of side 4 centred on (10, 2) starts at (10 - 2, 2 - 2) = (8, 0).
    const engine::Rect rect = node.GetRect();
    EXPECT_EQ(rect, (engine::Rect{8, 0, 4, 4}));
}

}  // namespace
}  // namespace korvex::test
