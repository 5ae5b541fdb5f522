#pragma once

#include <string>
#include <vector>

#include "competitors/BotPath.h"
#include "competitors/SmartDummy.h"
#include "engine/core/Random.h"
#include "game/race/RaceFixture.h"
#include "race/UpdateManager.h"

namespace korvex::test {

/// A race scene for bots: a race controller whose start waits for StartRace, the update
/// manager, and bots without physics bodies, so a test moves them where it wants them and
/// watches only what their controller decides.
class BotFixture : public RaceFixture {
protected:
    void SetUp() override {
        RaceFixture::SetUp();
        engine::Rng().Seed(7);
        RaceChannels& race = RaceChannels::Get();
        Keep(race.levelControllerInitialize.Provide([]() -> engine::Routine { co_return; }));
        Keep(race.levelControllerCompetitorsLoaded.Provide([this] { return started_; }));
    }

    Game& MakeBotRace() {
        Game& game = MakeGame(1);
        Root("Update Manager").AddComponent<UpdateManager>();
        return game;
    }

    /// A bot on `slot` with a fixed difficulty: its distance curve is the constant `factor`.
    SmartDummy& MakeBot(std::string name, int slot, float factor = 1) {
        engine::GameObject& object = Root(std::move(name));
        auto* bot = object.AddComponent<SmartDummy>();
        bot->position = slot;
        bot->playerName = object.name();
        bot->distanceDifficultyCurve = engine::FloatCurve::Constant(factor);
        return *bot;
    }

    BotPath& MakePath() { return *Root("Bot Path").AddComponent<BotPath>(); }

    /// A node under the path object, its reach rectangle `size` centred on it.
    PathNode& MakeNode(BotPath& path, std::string name, engine::Vec2 at, engine::Vec2 size = {1, 1}) {
        auto* node = Child(path.gameObject(), std::move(name), at).AddComponent<PathNode>();
        node->bounds = {-size.x / 2, -size.y / 2, size.x, size.y};
        if (!path.firstNode) path.firstNode = node->RefTo<PathNode>();
        return *node;
    }
    static void Connect(PathNode& from, std::initializer_list<PathNode*> to) {
        for (PathNode* node : to) from.connections.push_back(node->RefTo<PathNode>());
    }

    /// Runs the frames that start every component, then fires the start.
    void StartRace() {
        Go();
        engine().StepFrames(1);
        started_ = true;
        engine().StepFrames(1);
        ASSERT_TRUE(Game::isRunning());
    }

    static void Place(engine::Component& c, engine::Vec2 at) { c.transform().SetPosition(at); }

private:
    bool started_ = false;
};

}  // namespace korvex::test
