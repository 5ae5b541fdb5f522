// korvex-course: writes the shipped test courses (content/levels/world*/*.scene.json).
//   korvex-course [--out DIR] [--check]
// The scene files are what the game loads; this only saves laying them out by hand. --check
// compares instead of writing and exits 1 when a shipped file differs from what it would write
// ("differs") or is not there ("missing").
#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "CommandLine.h"
#include "race/terrain/Parallax.h"

namespace {

using J = nlohmann::ordered_json;

struct P {
    double x = 0;
    double y = 0;
};

constexpr double kPi = 3.14159265358979323846;

double Round(double v) {
    double r = std::round(v * 10000) / 10000;
    return r == 0 ? 0 : r;  // no "-0"
}

J Pt(P p) {
    return J::array({Round(p.x), Round(p.y)});
}

J Pts(const std::vector<P>& points, P origin = {}) {
    J out = J::array();
    for (P p : points) out.push_back(Pt({p.x - origin.x, p.y - origin.y}));
    return out;
}

// The results popups of the two modes, by their popup names.
constexpr const char* kNormalResultsPopup = "GameOver Normal";
constexpr const char* kChallengeResultsPopup = "GameOver Challenge";

J Ref(const std::string& path) {
    return J{{"ref", path}};
}

/// One course: scene objects in scene order plus the map data gathered on the way.
class Course {
public:
    std::string file;
    /// The level's id in the settings (the daily pool's and the save keys'); tutorials have their own.
    std::string levelId;
    std::vector<std::string> header;
    std::string name;
    int totalLaps = 1;
    P start;   // slot 0, feet
    P stop;    // where a finished runner stops
    P finish;  // finish line, bottom centre
    P boundsMin, boundsMax;
    // Where the ground ends on either side: the course's walls stand there.
    double groundLeft = 1e9, groundRight = -1e9;
    std::vector<P> line;                   // the course line, start to finish line
    std::vector<std::vector<P>> blockers;  // where the course doubles back
    std::vector<P> checkpoints;            // bottom centres, in course order
    std::vector<std::pair<P, std::string>> tiles;
    J scenery = J::array();
    // Tile layers drawn in the Tiled editor, in a map file beside the scene: the terrain layer
    // "Ground" (cells naming `terrain`) and the effect layer "FX". The map's top-left corner sits
    // at `tiledOrigin`.
    std::string tiledMap;
    std::string terrain;
    P tiledOrigin;
    J tiledMapJson;

    /// A node of the bots' path graph. Its rectangle is tall by default, so a bot reaches the
    /// node by its x alone, in the air or on the ground.
    struct BotNode {
        P at;
        std::vector<size_t> next;
        P size{1.5, 24};
    };
    std::vector<BotNode> botNodes;
    /// A bot trigger area: "BotWallJump", or "RedirectPath" to node `node`.
    struct BotArea {
        std::string name;
        std::string type;
        P center;
        P size;
        size_t node = 0;
    };
    std::vector<BotArea> botAreas;
    std::vector<std::string> botNames;

    // --- bots ------------------------------------------------------------------------------

    /// Appends a node, following node `from` when given; returns its index.
    size_t Node(P at, std::optional<size_t> from, P size = {1.5, 24}) {
        botNodes.push_back({at, {}, size});
        if (from) botNodes[*from].next.push_back(botNodes.size() - 1);
        return botNodes.size() - 1;
    }
    /// Nodes one after another from `from`; returns the last.
    size_t Chain(std::optional<size_t> from, const std::vector<P>& points) {
        for (P p : points) from = Node(p, from);
        return *from;
    }
    /// A stretch where the route runs `height` above the ground from x0 to x1: bots jump over it.
    size_t JumpOver(size_t from, double x0, double x1, double ground, double height = 6.5) {
        return Chain(from,
                     {{x0, ground}, {x0 + 0.5, ground + height}, {x1, ground + height}, {x1 + 0.5, ground}});
    }

    J mechanics = J::array();        // hook rings, skill boxes and the registries they need, at the root
    std::vector<std::string> stars;  // scene paths of the three stars, in star order

    // --- scenery ---------------------------------------------------------------------------

    /// Solid ground under a profile running left to right, down to `bottom`: one loop, so the
    /// runner slides over the joints between flat stretches and slopes.
    void Terrain(const std::string& objectName, std::vector<P> profile, double bottom,
                 const std::string& tag = "") {
        groundLeft = std::min(groundLeft, profile.front().x);
        groundRight = std::max(groundRight, profile.back().x);
        std::vector<P> loop = {{profile.front().x, bottom}, {profile.back().x, bottom}};
        for (auto it = profile.rbegin(); it != profile.rend(); ++it) loop.push_back(*it);
        J o = Object(objectName, "Scenario", tag);
        o["components"] = J::array({J{{"type", "ChainCollider"}, {"points", Pts(loop)}}});
        scenery.push_back(o);
    }

    /// A solid block from (x0, y0) to (x1, y1).
    void Block(const std::string& objectName, P a, P b, const std::string& tag = "") {
        J o = Object(objectName, "Scenario", tag);
        o["position"] = Pt({(a.x + b.x) / 2, (a.y + b.y) / 2});
        o["components"] = J::array({J{{"type", "BoxCollider"}, {"size", Pt({b.x - a.x, b.y - a.y})}}});
        scenery.push_back(o);
    }

    /// A trigger area on the trigger layer, turned by `rotation` and scaled by `scaleX` (its sign
    /// is a boost pad's direction).
    void Area(const std::string& objectName, const std::string& tag, P center, P size, double rotation = 0,
              double scaleX = 1) {
        J o = Object(objectName, "Trigger", tag);
        o["position"] = Pt(center);
        if (rotation != 0) o["rotation"] = Round(rotation);
        if (scaleX != 1) o["scale"] = Pt({scaleX, 1});
        o["components"] = J::array({J{{"type", "BoxCollider"}, {"size", Pt(size)}, {"isTrigger", true}}});
        scenery.push_back(o);
    }

    /// A zip line from a to b: a thin bar on the pass-through layer, turned and stretched.
    void ZipLine(const std::string& objectName, P a, P b) {
        double dx = b.x - a.x, dy = b.y - a.y;
        double length = std::hypot(dx, dy);
        double degrees = std::atan2(dy, dx) * 180 / kPi;
        if (degrees > 90) degrees -= 180;
        if (degrees < -90) degrees += 180;
        J o = Object(objectName, "Passthrough", "");
        o["position"] = Pt({(a.x + b.x) / 2, (a.y + b.y) / 2});
        o["rotation"] = Round(degrees);
        o["scale"] = Pt({length, 1});
        o["components"] = J::array({J{{"type", "BoxCollider"}, {"size", Pt({1, 0.1})}}});
        scenery.push_back(o);
    }

    /// Magnet floor: a flat block tagged "Magnet", the tiles under its surface, and a "Magnet" area
    /// over it where the runner's feet are.
    void MagnetFloor(const std::string& objectName, double x0, double x1, double top) {
        Block(objectName, {x0, top - 2}, {x1, top}, "Magnet");
        Area(objectName + " Field", "Magnet", {(x0 + x1) / 2, top + 0.3}, {x1 - x0, 0.6});
        for (int x = static_cast<int>(std::floor(x0)); x < static_cast<int>(std::ceil(x1)); ++x)
            tiles.push_back({{static_cast<double>(x), std::floor(top) - 1}, "metal_xMG"});
    }

    /// An instance of the object template at `address`, its fields changed by `overrides`
    /// ({"Child/Path": {"Component": {"field": value}}}).
    void Place(const std::string& address, const std::string& objectName, P at, J overrides = J::object(),
               double rotation = 0, double scaleX = 1) {
        J o{{"template", address}, {"name", objectName}, {"position", Pt(at)}};
        if (rotation != 0) o["rotation"] = Round(rotation);
        if (scaleX != 1) o["scale"] = Pt({scaleX, 1});
        if (!overrides.empty()) o["overrides"] = overrides;
        scenery.push_back(o);
    }

    /// Diamonds from x0 to x1 (inclusive) every `step`, at height y.
    void Diamonds(const std::string& objectName, double x0, double x1, double step, double y) {
        int i = 0;
        for (double x = x0; x <= x1 + 1e-9; x += step)
            Place("templates/devices/Diamond", objectName + " " + std::to_string(i++), {x, y});
    }

    /// The next of the level's three stars.
    void Star(P at) {
        const std::string objectName = "Star " + std::to_string(stars.size() + 1);
        Place("templates/devices/Star", objectName, at);
        stars.push_back("Level/" + objectName);
    }

    /// A wall the runner can cling to: tagged "WallJump" and marked by tiles.
    void ClimbWall(const std::string& objectName, P a, P b) {
        Block(objectName, a, b, "WallJump");
        for (int x = static_cast<int>(std::floor(a.x)); x < static_cast<int>(std::ceil(b.x)); ++x)
            for (int y = static_cast<int>(std::floor(a.y)); y < static_cast<int>(std::ceil(b.y)); ++y)
                tiles.push_back({{static_cast<double>(x), static_cast<double>(y)}, "brick_xWJ"});
    }

    /// Spikes: a hazard area lying on the ground from x0 to x1.
    void Spikes(const std::string& objectName, double x0, double x1, double ground) {
        Area(objectName, "Hazard", {(x0 + x1) / 2, ground + 0.25}, {x1 - x0, 0.5});
    }

    /// A thin bridge from a to b: a sprite shape whose band collider (half thickness
    /// `halfWidth`) is built once at the start.
    void Bridge(const std::string& objectName, P a, P b, double halfWidth) {
        J o = Object(objectName, "Scenario", "");
        o["position"] = Pt(a);
        J spline{
            {"points", J::array({J{{"position", Pt({0, 0})}}, J{{"position", Pt({b.x - a.x, b.y - a.y})}}})}};
        o["components"] =
            J::array({J{{"type", "SpriteShape"}, {"spline", spline}, {"lineWidth", Round(2 * halfWidth)}},
                      J{{"type", "ChainCollider"}},
                      J{{"type", "SpriteShapeOpenCollider"},
                        {"polygonDistance", Round(halfWidth)},
                        {"updateCollider", false}}});
        scenery.push_back(o);
    }

    /// Moves the last `count` scenery objects into a culling group whose trigger area is the box
    /// `size` round `center`: they are switched on only while the player's runner is in it.
    void Culled(const std::string& objectName, P center, P size, size_t count) {
        J objects = J::array();
        for (size_t i = scenery.size() - count; i < scenery.size(); ++i) objects.push_back(scenery[i]);
        for (size_t i = 0; i < count; ++i) scenery.erase(scenery.size() - 1);
        J o = Object(objectName, "Trigger", "");
        o["components"] = J::array(
            {J{{"type", "BoxCollider"}, {"size", Pt(size)}, {"offset", Pt(center)}, {"isTrigger", true}},
             J{{"type", "CullingGroup"}}});
        o["children"] = J::array({J{{"name", "Objects"}, {"children", objects}}});
        scenery.push_back(o);
    }

    /// A far layer of hills that lags behind the camera by `factor`, drawn behind the course.
    void ParallaxHills(const std::string& objectName, double factor, double y, double height, J color) {
        J points = J::array();
        for (int i = 0; i <= 24; ++i) {
            double x = i * 8.0;
            points.push_back(Pt({x - 20, y + height * (0.5 + 0.5 * std::sin(i * 1.7))}));
        }
        points.push_back(Pt({172, y - 20}));
        points.push_back(Pt({-20, y - 20}));
        J o{{"name", objectName}};
        o["components"] = J::array({J{{"type", "ShapeRenderer"},
                                      {"shape", "Polygon"},
                                      {"points", points},
                                      {"fillColor", color},
                                      {"sortingLayer", korvex::kBackgroundSortingLayer}},
                                    J{{"type", "VelmorLib.Parallax.ParallaxElement"},
                                      {"factor", Round(factor)},
                                      {"direction", Pt({1, 0.5})}}});
        scenery.push_back(o);
    }

    // --- the scene -------------------------------------------------------------------------

    J Scene() const {
        J objects = J::array();
        // Ahead of the race controller, so it is there to hear the start.
        objects.push_back(Named("Recorder", "MPRecorder"));
        objects.push_back(GameObject());
        objects.push_back(LevelControllerObject());
        objects.push_back(Named("Update Manager", "UpdateManager"));
        objects.push_back(Named("Stats Tracker", "StatsTracker"));
        objects.push_back(SharedParticlesObject());
        objects.push_back(Cameras("Main Camera"));
        objects.push_back(RaceCamera());
        objects.push_back(FinishCamera());
        objects.push_back(Named("Reference Holder", "ReferenceHolder"));
        objects.push_back(Named("Course View", "CourseView"));
        objects.push_back(
            J{{"name", "Tiles"},
              {"components", J::array({J{{"type", "TilesController"}, {"tilemapFx", Ref("Tilemap FX")}}})}});
        objects.push_back(TileMapObject());
        if (!tiledMap.empty()) objects.push_back(TiledTerrainObject());
        objects.push_back(MapProgressObject());
        objects.push_back(MapBoundsObject());
        objects.push_back(BlockersObject());
        objects.push_back(WallsObject());
        objects.push_back(J{{"template", "templates/devices/StartPistol"},
                            {"name", "Pistol"},
                            {"position", Pt({start.x - 3, start.y + 4})}});
        objects.push_back(FinishLineObject());
        if (!checkpoints.empty()) objects.push_back(CheckpointsObject());
        J level = J{{"name", "Level"}, {"children", scenery}};
        objects.push_back(level);
        for (const auto& m : mechanics) objects.push_back(m);
        objects.push_back(J{
            {"template", "templates/Stickman"},
            {"name", "Player"},
            {"position", Pt(start)},
            {"overrides",
             J{{"", J{{"Stickman", J{{"isMainPlayer", true}, {"position", 0}, {"playerName", "Você"}}}}}}}});
        objects.push_back(
            J{{"name", "Player Control"},
              {"components", J::array({J{{"type", "PlayerControl"}, {"stickman", Ref("Player")}}})}});
        if (!botNodes.empty()) {
            objects.push_back(BotPathObject());
            if (!botAreas.empty()) objects.push_back(BotAreasObject());
            for (size_t i = 0; i < botNames.size(); ++i)
                objects.push_back(
                    J{{"template", "templates/SmartDummy"},
                      {"name", botNames[i]},
                      {"overrides",
                       J{{"", J{{"SmartDummy", J{{"position", i + 1}, {"playerName", botNames[i]}}}}}}}});
        }
        objects.push_back(J{{"template", "templates/HUD"}, {"name", "HUD"}});
        return J{{"name", name}, {"objects", objects}};
    }

private:
    static std::string NodePath(size_t i) { return "Bot Path/Path Node " + std::to_string(i); }

    J BotPathObject() const {
        J nodes = J::array();
        for (size_t i = 0; i < botNodes.size(); ++i) {
            const BotNode& n = botNodes[i];
            J connections = J::array();
            for (size_t next : n.next) connections.push_back(Ref(NodePath(next)));
            J bounds{{"x", Round(-n.size.x / 2)},
                     {"y", Round(-n.size.y / 2)},
                     {"width", n.size.x},
                     {"height", n.size.y}};
            nodes.push_back(
                J{{"name", "Path Node " + std::to_string(i)},
                  {"position", Pt(n.at)},
                  {"components",
                   J::array({J{{"type", "PathNode"}, {"connections", connections}, {"bounds", bounds}}})}});
        }
        return J{{"name", "Bot Path"},
                 {"components", J::array({J{{"type", "BotPath"}, {"firstNode", Ref(NodePath(0))}}})},
                 {"children", nodes}};
    }
    J BotAreasObject() const {
        J children = J::array();
        for (const BotArea& a : botAreas) {
            J area{{"type", a.type}};
            if (a.type == "RedirectPath") area["redirectNode"] = Ref(NodePath(a.node));
            children.push_back(
                J{{"name", a.name},
                  {"layer", "Trigger"},
                  {"position", Pt(a.center)},
                  {"components",
                   J::array({J{{"type", "BoxCollider"}, {"size", Pt(a.size)}, {"isTrigger", true}}, area})}});
        }
        return J{{"name", "Bot Areas"}, {"children", children}};
    }

    static J Object(const std::string& objectName, const std::string& layer, const std::string& tag) {
        J o{{"name", objectName}, {"layer", layer}};
        if (!tag.empty()) o["tag"] = tag;
        return o;
    }
    static J Named(const std::string& objectName, const std::string& type) {
        return J{{"name", objectName}, {"components", J::array({J{{"type", type}}})}};
    }

    J GameObject() const {
        J game{{"type", "Game"},
               {"playerTemplate", "templates/Stickman"},
               {"mainCamera", Ref("Race Camera")},
               {"totalLaps", totalLaps},
               {"pistolAnimator", Ref("Pistol")},
               {"finishCamera", Ref("Finish Camera")},
               {"stopPoint", Ref("Game/Stop Point")},
               {"mainPlayer", Ref("Player")}};
        if (!stars.empty()) {
            J list = J::array();
            for (const auto& star : stars) list.push_back(Ref(star));
            game["stars"] = list;
        }
        // Slot i stands i units behind slot 0 (the start position's x scale).
        J children = J::array({J{{"name", "Start Position"}, {"position", Pt(start)}},
                               J{{"name", "Stop Point"}, {"position", Pt(stop)}}});
        return J{{"name", "Game"}, {"components", J::array({game})}, {"children", children}};
    }

    J LevelControllerObject() const {
        J controller{{"type", "UnifiedGameController"},
                     {"levelId", levelId},
                     {"playerSkinTemplates", J::array({"templates/Stickman"})},
                     {"normalGameoverPopup", kNormalResultsPopup},
                     {"challengeGameoverPopup", kChallengeResultsPopup}};
        return J{{"name", "Level Controller"}, {"components", J::array({controller})}};
    }

    static J SharedParticlesObject() {
        J smoke{{"type", "ParticleSystem"},
                {"looping", false},
                {"playOnStart", false},
                {"startLifetime", J::array({0.3, 0.5})},
                {"startSpeed", J::array({0.5, 1.5})},
                {"startSize", J::array({0.3, 0.6})},
                {"startColor", J::array({0.85, 0.85, 0.85, 0.7})},
                {"emissionRateOverTime", 0},
                {"simulationSpace", "World"}};
        // Hit bursts: a short orange flare round the runner that was hit.
        J explosion{{"type", "ParticleSystem"},
                    {"looping", false},
                    {"playOnStart", false},
                    {"startLifetime", J::array({0.25, 0.45})},
                    {"startSpeed", J::array({1, 3})},
                    {"startSize", J::array({0.4, 0.9})},
                    {"startColor", J::array({1, 0.55, 0.15, 0.9})},
                    {"sizeOverLifetime",
                     J{{"mode", "linear"}, {"keys", J::array({J::array({0, 1}), J::array({1, 0.2})})}}},
                    {"emissionRateOverTime", 0},
                    {"simulationSpace", "World"}};
        // The released rope breaks into short pieces that drift down; each takes the runner's colour.
        J hookVanish{{"type", "ParticleSystem"},
                     {"looping", false},
                     {"playOnStart", false},
                     {"startLifetime", J::array({0.3, 0.5})},
                     {"startSpeed", J::array({0, 0.4})},
                     {"startSize", 0.14},
                     {"gravityModifier", 0.3},
                     {"sizeOverLifetime",
                      J{{"mode", "linear"}, {"keys", J::array({J::array({0, 1}), J::array({1, 0})})}}},
                     {"emissionRateOverTime", 0},
                     {"renderMode", "Quad"},
                     {"simulationSpace", "World"},
                     {"layer", 2}};
        // The finish: a golden flash where the runner crossed, and confetti thrown up over it.
        J finishFlash{{"type", "ParticleSystem"},
                      {"duration", 1},
                      {"looping", false},
                      {"playOnStart", false},
                      {"startLifetime", J::array({0.4, 0.8})},
                      {"startSpeed", J::array({2, 5})},
                      {"startSize", J::array({0.6, 1.4})},
                      {"startColor", J::array({1, 0.85, 0.2, 0.95})},
                      {"sizeOverLifetime",
                       J{{"mode", "linear"}, {"keys", J::array({J::array({0, 1}), J::array({1, 0})})}}},
                      {"emissionRateOverTime", 0},
                      {"bursts", J::array({J{{"time", 0}, {"count", 40}}})},
                      {"shape", J{{"type", "Point"}}},
                      {"simulationSpace", "World"},
                      {"layer", 2}};
        J confetti{{"type", "ParticleSystem"},
                   {"duration", 1},
                   {"looping", false},
                   {"playOnStart", false},
                   {"startLifetime", J::array({1.5, 2.5})},
                   {"startSpeed", J::array({3, 6.5})},
                   {"startSize", J::array({0.2, 0.35})},
                   {"startRotation", J::array({0, 360})},
                   {"startColor", J::array({1, 1, 1, 1})},
                   {"gravityModifier", 0.25},
                   {"drag", 1.2},
                   {"colorOverLifetime", J::array({J{{"time", 0}, {"color", J::array({0.95, 0.3, 0.55, 1})}},
                                                   J{{"time", 0.5}, {"color", J::array({0.3, 0.7, 1, 1})}},
                                                   J{{"time", 1}, {"color", J::array({1, 0.9, 0.3, 0.6})}}})},
                   {"emissionRateOverTime", 0},
                   {"bursts", J::array({J{{"time", 0}, {"count", 160}}})},
                   {"shape", J{{"type", "Cone"}, {"radius", 0.5}, {"angle", 55}, {"direction", 90}}},
                   {"renderMode", "Quad"},
                   {"simulationSpace", "World"},
                   {"layer", 2}};
        return J{{"name", "Shared Particles"},
                 {"components", J::array({J{{"type", "SharedParticles"},
                                            {"explosionParticles", Ref("Shared Particles/Explosion")},
                                            {"smokeL", Ref("Shared Particles/Smoke L")},
                                            {"hookVanish", Ref("Shared Particles/Hook Vanish")},
                                            {"finishLineExplosion", Ref("Shared Particles/Finish Flash")},
                                            {"confetti", Ref("Shared Particles/Confetti")}}})},
                 {"children", J::array({J{{"name", "Smoke L"}, {"components", J::array({smoke})}},
                                        J{{"name", "Explosion"}, {"components", J::array({explosion})}},
                                        J{{"name", "Hook Vanish"}, {"components", J::array({hookVanish})}},
                                        J{{"name", "Finish Flash"}, {"components", J::array({finishFlash})}},
                                        J{{"name", "Confetti"}, {"components", J::array({confetti})}}})}};
    }

    J Cameras(const std::string& objectName) const {
        return J{{"name", objectName},
                 {"position", Pt(start)},
                 {"components",
                  J::array({J{{"type", "Camera"}, {"orthographicSize", 7}}, J{{"type", "CameraBrain"}}})}};
    }
    J RaceCamera() const {
        return J{{"name", "Race Camera"},
                 {"position", Pt(start)},
                 {"components", J::array({J{{"type", "VirtualCamera"},
                                            {"priority", 10},
                                            {"follow", Ref("Player")},
                                            {"followOffset", Pt({4, 2})},
                                            {"orthographicSize", 7},
                                            {"lookahead", 0.3}}})}};
    }
    J FinishCamera() const {
        return J{{"name", "Finish Camera"},
                 {"position", Pt({finish.x + 4, finish.y + 3})},
                 {"components",
                  J::array({J{{"type", "VirtualCamera"}, {"priority", 0}, {"orthographicSize", 6}}})}};
    }

    J TileMapObject() const {
        J list = J::array();
        for (const auto& [cell, tileName] : tiles)
            list.push_back(J{{"cell", J::array({static_cast<int>(cell.x), static_cast<int>(cell.y)})},
                             {"name", tileName}});
        J map{{"type", "TileMap"}, {"cellSize", 1}, {"tiles", list}};
        J o{{"name", "Tilemap FX"}};
        if (!tiledMap.empty()) {
            map["tiled"] = J{{"map", tiledMap}, {"layer", "FX"}};
            o["position"] = Pt(tiledOrigin);
        }
        o["components"] = J::array({map});
        return o;
    }
    J TiledTerrainObject() const {
        J map{{"type", "TileMap"},
              {"cellSize", 1},
              {"tiled", J{{"map", tiledMap}, {"layer", "Ground"}}},
              {"terrains", J::array({J{{"asset", terrain}}})}};
        return J{
            {"name", "Terrain"},
            {"layer", "Scenario"},
            {"position", Pt(tiledOrigin)},
            {"components", J::array({map, J{{"type", "TileMapCollider"}}, J{{"type", "TileMapRenderer"}}})}};
    }

    // Map data touches nothing: triggers on the interface layer, which collides with no layer.
    J MapProgressObject() const {
        return J{
            {"name", "Map Progress"},
            {"layer", "UI"},
            {"components", J::array({J{{"type", "EdgeCollider"}, {"isTrigger", true}, {"points", Pts(line)}},
                                     J{{"type", "MapProgress"},
                                       {"blockingPoints", Ref("Blocking Lines")},
                                       {"bounds", Ref("Map Bounds")}}})}};
    }
    J MapBoundsObject() const {
        std::vector<P> rect = {boundsMin, {boundsMax.x, boundsMin.y}, boundsMax, {boundsMin.x, boundsMax.y}};
        return J{{"name", "Map Bounds"},
                 {"layer", "UI"},
                 {"components",
                  J::array({J{{"type", "PolygonCollider"}, {"isTrigger", true}, {"points", Pts(rect)}}})}};
    }
    J BlockersObject() const {
        J children = J::array();
        for (size_t i = 0; i < blockers.size(); ++i) {
            const auto& b = blockers[i];
            children.push_back(J{{"name", "Blocker " + std::to_string(i)},
                                 {"layer", "UI"},
                                 {"position", Pt(b.front())},
                                 {"components", J::array({J{{"type", "EdgeCollider"},
                                                            {"isTrigger", true},
                                                            {"points", Pts(b, b.front())}}})}});
        }
        J o{{"name", "Blocking Lines"}};
        if (!children.empty()) o["children"] = children;
        return o;
    }

    // Nobody leaves the course: a wall where the ground ends on either side, up to the top of
    // the map, and a floor under it all.
    J WallsObject() const {
        auto wall = [](const std::string& objectName, P a, P b) {
            J o = Object(objectName, "Scenario", "");
            o["position"] = Pt({(a.x + b.x) / 2, (a.y + b.y) / 2});
            o["components"] = J::array({J{{"type", "BoxCollider"}, {"size", Pt({b.x - a.x, b.y - a.y})}}});
            return o;
        };
        const double bottom = boundsMin.y, top = boundsMax.y;
        return J{
            {"name", "Course Walls"},
            {"children", J::array({wall("Left Wall", {groundLeft - 1, bottom}, {groundLeft, top}),
                                   wall("Right Wall", {groundRight, bottom}, {groundRight + 1, top}),
                                   wall("Floor", {groundLeft - 1, bottom}, {groundRight + 1, bottom + 1})})}};
    }

    J FinishLineObject() const {
        J gate{{"name", "Gate"},
               {"layer", "Scenario"},
               {"components",
                J::array({J{{"type", "BoxCollider"}, {"size", Pt({0.4, 6})}, {"isTrigger", true}}})}};
        return J{
            {"name", "Finish Line"},
            {"layer", "Trigger"},
            {"tag", "Finish"},
            {"position", Pt({finish.x, finish.y + 3})},
            {"components", J::array({J{{"type", "BoxCollider"}, {"size", Pt({1, 6})}, {"isTrigger", true}},
                                     J{{"type", "FinishLine"},
                                       {"box", Ref("Finish Line")},
                                       {"doorCollider", Ref("Finish Line/Gate")}}})},
            {"children", J::array({gate})}};
    }
    J CheckpointsObject() const {
        J children = J::array();
        for (size_t i = 0; i < checkpoints.size(); ++i)
            children.push_back(
                J{{"name", "Checkpoint " + std::to_string(i)},
                  {"layer", "Trigger"},
                  {"tag", "Checkpoint"},
                  {"position", Pt({checkpoints[i].x, checkpoints[i].y + 3})},
                  {"components",
                   J::array({J{{"type", "BoxCollider"}, {"size", Pt({1, 6})}, {"isTrigger", true}},
                             J{{"type", "MapCheckpoint"}}})}});
        return J{{"name", "Checkpoints"}, {"children", children}};
    }
};

// --- the courses -----------------------------------------------------------------------------

/// Ground, slopes up and down, spikes behind a step, a boost pad, a valley, a ledge; one lap.
Course RunAndSlopes() {
    Course c;
    c.file = "world1/level1.scene.json";
    c.levelId = "tutorial_1";
    c.name = "Level 1";
    c.header = {"Flat ground, a hill (20 degrees up, 25 down), spikes behind a step, a boost pad,",
                "a valley and a ledge to climb. One lap; the course never doubles back."};
    c.totalLaps = 1;
    c.start = {8, 0.15};
    c.finish = {118, 0};
    c.stop = {124, 0};
    c.boundsMin = {-16, -8};
    c.boundsMax = {138, 12};

    const double up = 6 * std::tan(20 * kPi / 180), down = 2.2 / std::tan(25 * kPi / 180);
    c.Terrain("Ground", {{-14, 0}, {20, 0}, {26, up}, {30, up}, {30 + down, 0}, {45, 0}}, -4);
    c.Block("Step", {45, 0}, {46, 0.8});
    c.Terrain("Valley", {{45, 0}, {62, 0}, {70, -3}, {76, -3}, {82, 0}, {90, 0}}, -6);
    c.Spikes("Spikes", 46.5, 49, 0);
    c.Area("Boost Pad", "Boost", {56.5, 0.5}, {1, 1});
    c.Block("Ledge", {90, -4}, {110, 1.5});
    c.Terrain("Home Straight", {{110, 0}, {136, 0}}, -4);

    c.line = {{-12, 1}, {20, 1}, {26, up + 1}, {30, up + 1}, {30 + down, 1}, {62, 1},  {70, -2},
              {76, -2}, {82, 1}, {90, 1},      {90, 2.5},    {110, 2.5},     {110, 1}, {118, 1}};

    // Bots: either jump the hill or run over it, then jump the spikes and onto the ledge.
    const size_t start = c.Node({8, 0}, std::nullopt);
    const size_t jumper = c.Chain(start, {{18.5, 6}, {24, 6}});
    const size_t joined = c.Node({36, 0}, jumper);
    c.Node({28, 2.2}, start);
    c.botNodes.back().next.push_back(joined);
    size_t n = c.JumpOver(joined, 41, 46, 0);
    n = c.JumpOver(n, 86, 90, 0);
    c.Chain(n, {{111, 1.5}, {130, 0}});
    c.botNames = {"Bia", "Caio", "Duda"};
    c.header.push_back("Three bots (Bia, Caio, Duda) race along the Bot Path.");
    return c;
}

/// Magnet floor, a wall-jump shaft, a zip line down and an air stream over a wall; no laps.
Course ShaftAndZipLine() {
    Course c;
    c.file = "world1/level2.scene.json";
    c.levelId = "tutorial_2";
    c.name = "Level 2";
    c.header = {
        "A magnet floor with a ramp, a wall-jump shaft up to a high shelf, a zip line down, an air",
        "stream over a wall. totalLaps 0: one crossing finishes. The course climbs but never doubles back."};
    c.totalLaps = 0;
    c.start = {8, 0.15};
    c.finish = {122, 0};
    c.stop = {128, 0};
    c.boundsMin = {-16, -8};
    c.boundsMax = {142, 26};

    c.Terrain("Ground", {{-14, 0}, {12, 0}}, -4);
    c.MagnetFloor("Magnet Floor", 12, 18, 0);
    c.Terrain("Magnet Ramp", {{18, 0}, {22, 2}, {26, 2}, {30, 0}}, -4, "Magnet");
    c.Area("Magnet Ramp Up Field", "Magnet", {20, 1.3}, {4.5, 0.6}, std::atan2(2, 4) * 180 / kPi);
    c.Area("Magnet Ramp Top Field", "Magnet", {24, 2.3}, {4, 0.6});
    c.Area("Magnet Ramp Down Field", "Magnet", {28, 1.3}, {4.5, 0.6}, -std::atan2(2, 4) * 180 / kPi);
    for (int x = 18; x < 30; ++x)
        for (double y : {0.0, 1.0}) c.tiles.push_back({{static_cast<double>(x), y}, "metal_xMG"});
    c.MagnetFloor("Magnet Run", 30, 36, 0);
    c.Terrain("Shaft Floor", {{36, 0}, {42, 0}}, -4);
    // The shaft: in under the left wall, up by wall jumps, out over the lower right wall.
    c.ClimbWall("Shaft Left Wall", {38, 2.2}, {39, 19});
    c.ClimbWall("Shaft Right Wall", {42, -4}, {43, 15});
    c.Block("Shaft Cap", {38, 19}, {43, 20});
    // A step under the zip line's top end makes a runner jump into the line; one that misses it
    // drops off the shelf to the road below.
    c.Block("High Shelf", {43, 13}, {62, 15});
    c.Block("Zip Step", {60, 15}, {61, 15.6});
    c.ZipLine("Zip Line", {59, 19}, {91, 8});
    c.Terrain("Low Road", {{43, 0}, {136, 0}}, -4);
    c.Area("Air Stream", "Air Trail", {103, 5.5}, {6, 11});
    c.Block("Wind Wall", {106, 0}, {107, 8});

    c.line = {{-12, 1},   {18, 1}, {22, 3},  {26, 3},    {30, 1},    {40.5, 1}, {40.5, 16.5},
              {61, 16.5}, {90, 6}, {100, 1}, {103, 9.5}, {108, 9.5}, {110, 1},  {122, 1}};

    // Bots: wall jumps up the shaft, a jump into the zip line from the shelf, and a jump into the
    // air stream. A bot that misses the zip line is sent on along the low road.
    size_t n =
        c.Chain(c.Node({8, 0}, std::nullopt), {{37, 0}, {50, 15}, {56.5, 20.5}, {60.5, 20.5}, {91, 8}});
    const size_t road = c.Node({98, 0}, n);
    n = c.JumpOver(road, 99, 106, 0);
    c.Node({130, 0}, n);
    const size_t low = c.Node({70, 0}, std::nullopt);
    c.botNodes[low].next.push_back(road);
    c.botAreas = {{"Shaft Wall Jumps", "BotWallJump", {40.5, 9}, {3, 18}},
                  {"Missed The Zip Line", "RedirectPath", {65, 1.5}, {3, 3}, low}};
    c.botNames = {"Bia", "Caio", "Duda"};
    c.header.push_back(
        "Three bots (Bia, Caio, Duda) race along the Bot Path, steered by the areas under Bot Areas.");
    return c;
}

/// Two laps of a loop: right along the ground, up a shaft, back left on a zip line over the ground.
Course Loop() {
    Course c;
    c.file = "world1/level4.scene.json";
    c.levelId = "vale_cascata";
    c.name = "Level 4";
    c.header = {
        "Two laps with three checkpoints: right along the ground (a bump, spikes, a magnet floor), up a",
        "wall-jump shaft, back left on a zip line above the ground, down, and across the finish. The",
        "course doubles back over itself: blocking lines keep the ground and the zip line apart."};
    c.totalLaps = 2;
    c.start = {13, 0.15};
    c.finish = {4, 0};
    c.stop = {9, 0};
    c.boundsMin = {-16, -6};
    c.boundsMax = {66, 26};

    c.Terrain("Ground", {{-14, 0}, {24, 0}, {28, 1.5}, {32, 0}, {40, 0}}, -4);
    c.Block("Step", {35, 0}, {36, 0.8});
    c.Spikes("Spikes", 36.5, 39, 0);
    c.MagnetFloor("Magnet Floor", 40, 50, 0);
    c.Terrain("Shaft Floor", {{50, 0}, {61, 0}}, -4);
    c.Area("Boost Pad", "Boost", {46, 0.8}, {1, 1});
    c.ClimbWall("Shaft Left Wall", {56, 2.2}, {57, 17});
    c.ClimbWall("Shaft Right Wall", {60, -4}, {61, 23});
    c.Block("Shaft Cap", {56, 23}, {61, 24});
    c.ZipLine("Zip Line", {59.9, 20}, {-2, 10});
    c.checkpoints = {{20, 0}, {53, 0}, {30, 10}};

    // The course line ends and starts again where a lap is counted: a runner's capsule (half width
    // 0.25) reaches the finish area's left edge (3.5) with its centre at 3.25, and the physics
    // reports it a step or so later. The blocker splits the two ends halfway between grid columns.
    c.line = {{3.8, 1},     {24, 1},    {28, 2.5}, {32, 1}, {56, 1}, {58.5, 2},
              {58.5, 17.5}, {57, 17.5}, {-2, 8},   {-2, 1}, {3.7, 1}};
    c.blockers = {{{-0.5, 7}, {56, 7}}, {{3.75, -3}, {3.75, 7}}};

    // Bots: over the spikes, then up the shaft by wall jumps, steering right (into the walls)
    // until the zip line takes them. Its end sends them on to the finish line, and past the line
    // a redirect starts the route again for the next lap.
    const size_t first = c.Node({13, 0}, std::nullopt);
    const size_t n = c.Node({54, 0}, c.JumpOver(first, 32.5, 37.5, 0));
    c.Node({61, 19}, n, {2, 2});
    const size_t home = c.Node({8, 0}, std::nullopt);
    c.botAreas = {{"Shaft Wall Jumps", "BotWallJump", {58.5, 8.5}, {3, 17}},
                  {"Zip Line End", "RedirectPath", {-1, 9}, {4, 6}, home},
                  {"Next Lap", "RedirectPath", {7, 1.5}, {2, 3}, first}};
    c.botNames = {"Bia", "Caio", "Duda"};
    c.header.push_back(
        "Three bots (Bia, Caio, Duda) race along the Bot Path, steered by the areas under Bot Areas.");
    return c;
}

/// A bridge of planks over a chasm, a hill up to a shelf and a zip line down; one lap.
Course Bridge() {
    Course c;
    c.file = "world1/level3.scene.json";
    c.levelId = "vale_ponte";
    c.name = "Level 3";
    c.header = {"A slope up to a cliff, a bridge of planks with two gaps over a chasm (spikes below, a",
                "ledge to climb out), a hill up to a shelf, a zip line down and a boost pad. One lap."};
    c.totalLaps = 1;
    c.start = {8, 0.15};
    c.finish = {166, 0};
    c.stop = {172, 0};
    c.boundsMin = {-16, -8};
    c.boundsMax = {186, 24};

    // The chasm is 3 deep; whoever falls in runs on under the planks and climbs out past the
    // bridge's end, where nothing is overhead.
    const std::vector<P> ground = {{-14, 0},  {20, 0}, {36, 6}, {44, 6},   {44, 3},   {74, 3},  {74, 4.5},
                                   {80, 4.5}, {80, 6}, {90, 6}, {104, 12}, {123, 12}, {123, 0}, {180, 0}};
    c.Terrain("Ground", ground, -4);
    // A rail post at each gap's edge makes a runner jump across.
    const std::vector<std::pair<double, double>> planks = {{44, 52}, {54.5, 62}, {64.5, 72}};
    for (size_t i = 0; i < planks.size(); ++i) {
        auto [x0, x1] = planks[i];
        const std::string n = std::to_string(i + 1);
        c.Block("Plank " + n, {x0, 5.6}, {x1, 6});
        if (i + 1 < planks.size()) c.Block("Rail Post " + n, {x1 - 1, 6}, {x1, 6.8});
    }
    c.Spikes("Chasm Spikes", 58, 62, 3);
    // The shelf's step and the line stand as in level 2: the jump off the step meets the line.
    c.Block("Zip Step", {121, 12}, {122, 12.6});
    c.ZipLine("Zip Line", {120, 16}, {152, 5});
    c.Area("Boost Pad", "Boost", {158, 0.5}, {1, 1});

    c.line = {{-12, 1}, {20, 1},   {36, 7},   {72, 7},  {77, 5.5}, {80, 7},
              {90, 7},  {104, 13}, {122, 13}, {152, 4}, {156, 1},  {166, 1}};

    // Bots: up the slope, over both gaps, off the bridge's end onto the far ledge, and a jump
    // into the zip line from the shelf as in level 2.
    size_t n = c.Chain(c.Node({8, 0}, std::nullopt), {{36, 6}});
    n = c.JumpOver(n, 50, 55, 6);
    n = c.JumpOver(n, 60.5, 65, 6);
    n = c.JumpOver(n, 71, 75, 6);
    n = c.JumpOver(n, 79, 81, 4.5);
    c.Chain(n, {{111, 12}, {117.5, 17.5}, {121.5, 17.5}, {152, 5}, {176, 0}});
    c.botNames = {"Bia", "Caio", "Duda"};
    c.header.push_back("Three bots (Bia, Caio, Duda) race along the Bot Path.");
    return c;
}

/// Air streams over two walls, a hill with a boost pad and a magnet floor on top, spikes; one lap.
Course WindyHill() {
    Course c;
    c.file = "world1/level6.scene.json";
    c.levelId = "vale_colina";
    c.name = "Level 6";
    c.header = {"An air stream over a wall, a hill (23 degrees up, a boost pad and a magnet floor on top, 23",
                "down), spikes behind a step and a second air stream over a wall. One lap."};
    c.totalLaps = 1;
    c.start = {8, 0.15};
    c.finish = {126, 0};
    c.stop = {132, 0};
    c.boundsMin = {-16, -8};
    c.boundsMax = {146, 22};

    c.Terrain("Ground", {{-14, 0}, {46, 0}, {58, 5}, {62, 5}}, -4);
    c.MagnetFloor("Magnet Top", 62, 70, 5);
    c.Terrain("Hill Back", {{70, 5}, {82, 0}, {140, 0}}, -4);
    // Each stream and its wall stand as the one in level 2: the stream lifts a runner over.
    for (double x : {30.0, 103.0}) {
        const std::string n = x < 100 ? "1" : "2";
        c.Area("Air Stream " + n, "Air Trail", {x, 5.5}, {6, 11});
        c.Block("Wind Wall " + n, {x + 3, 0}, {x + 4, 8});
    }
    c.Block("Step", {88, 0}, {89, 0.8});
    c.Spikes("Spikes", 89.5, 92, 0);
    c.Area("Boost Pad", "Boost", {60, 5.5}, {1, 1});

    c.line = {{-12, 1}, {27, 1}, {30, 9.5}, {35, 9.5},  {37, 1},    {46, 1},  {58, 6},
              {70, 6},  {82, 1}, {100, 1},  {103, 9.5}, {108, 9.5}, {110, 1}, {126, 1}};

    // Bots: a jump into each air stream (as in level 2), over the hill, and over the spikes.
    size_t n = c.JumpOver(c.Node({8, 0}, std::nullopt), 26, 33, 0);
    n = c.JumpOver(n, 84, 89, 0);
    n = c.JumpOver(n, 99, 106, 0);
    c.Node({136, 0}, n);
    c.botNames = {"Bia", "Caio", "Duda"};
    c.header.push_back("Three bots (Bia, Caio, Duda) race along the Bot Path.");
    return c;
}

/// A map as the Tiled editor saves it (orthogonal, CSV layers): the terrain cells under `ground`
/// (stretches [x0, x1) with their top) down to `bottom`, and magnet tiles on the effect layer under
/// the surface of [magnetX0, magnetX1). Row r holds the cells whose bottom is origin.y - 1 - r.
struct Stretch {
    int x0, x1, top;
};
J TiledMapFile(P origin, const std::vector<Stretch>& ground, int bottom, int magnetX0, int magnetX1) {
    const int x0 = static_cast<int>(origin.x), y0 = static_cast<int>(origin.y);
    const int width = ground.back().x1 - x0, height = y0 - bottom;
    std::vector<int> cells(static_cast<size_t>(width * height), 0), fx(cells.size(), 0);
    auto at = [&](int x, int cellBottom) {
        return static_cast<size_t>((y0 - 1 - cellBottom) * width + (x - x0));
    };
    for (const Stretch& s : ground)
        for (int x = s.x0; x < s.x1; ++x)
            for (int y = bottom; y < s.top; ++y) cells[at(x, y)] = 1;
    for (int x = magnetX0; x < magnetX1; ++x) fx[at(x, -1)] = 2;
    auto layer = [&](int id, const char* layerName, const std::vector<int>& data) {
        return J{{"data", data},    {"height", height},
                 {"id", id},        {"name", layerName},
                 {"opacity", 1},    {"type", "tilelayer"},
                 {"visible", true}, {"width", width},
                 {"x", 0},          {"y", 0}};
    };
    auto tile = [](int id, const char* image, const char* tileName) {
        return J{{"id", id}, {"image", image}, {"imageheight", 32}, {"imagewidth", 32}, {"type", tileName}};
    };
    J tileset{{"columns", 0},
              {"firstgid", 1},
              {"grid", J{{"height", 1}, {"orientation", "orthogonal"}, {"width", 1}}},
              {"margin", 0},
              {"name", "course"},
              {"spacing", 0},
              {"tilecount", 2},
              {"tileheight", 32},
              {"tiles", J::array({tile(0, "tiles/grass.png", "terrain/grass"),
                                  tile(1, "tiles/metal.png", "metal_xMG")})},
              {"tilewidth", 32}};
    return J{{"compressionlevel", -1},
             {"height", height},
             {"infinite", false},
             {"layers", J::array({layer(1, "Ground", cells), layer(2, "FX", fx)})},
             {"nextlayerid", 3},
             {"nextobjectid", 1},
             {"orientation", "orthogonal"},
             {"renderorder", "right-down"},
             {"tiledversion", "1.10.2"},
             {"tileheight", 32},
             {"tilesets", J::array({tileset})},
             {"tilewidth", 32},
             {"type", "map"},
             {"version", "1.10"},
             {"width", width}};
}

/// Tile terrain drawn in the Tiled editor: steps up and down, a dip under a bridge, a magnet
/// stretch marked on the effect layer, a culled boost pad, parallax hills; one lap.
Course TiledTerrain() {
    Course c;
    c.file = "world1/level5.scene.json";
    c.levelId = "vale_bosque";
    c.name = "Level 5";
    c.header = {
        "Ground of auto-tiled terrain cells from a Tiled map (level5.tiled.json, layers Ground and FX):",
        "steps one and two cells up and down, a dip under a thin bridge, a magnet stretch marked on the",
        "FX layer, a boost pad that is switched on only near the player, parallax hills behind. One",
        "lap; the course never doubles back."};
    c.totalLaps = 1;
    c.start = {8, 0.15};
    c.finish = {118, 0};
    c.stop = {124, 0};
    c.boundsMin = {-16, -8};
    c.boundsMax = {138, 12};
    c.tiledMap = "levels/world1/level5.tiled";
    c.terrain = "terrain/grass";
    c.tiledOrigin = {-16, 6};
    const std::vector<Stretch> ground = {{-16, 30, 0}, {30, 40, 1},  {40, 50, 2}, {50, 56, 1},
                                         {56, 70, 0},  {70, 80, -1}, {80, 136, 0}};
    c.tiledMapJson = TiledMapFile(c.tiledOrigin, ground, -4, 84, 94);
    c.groundLeft = ground.front().x0;
    c.groundRight = ground.back().x1;
    c.ParallaxHills("Far Hills", 0.2, -2, 6, J::array({0.55, 0.7, 0.8, 1}));
    c.ParallaxHills("Near Hills", 0.5, -3, 4, J::array({0.45, 0.62, 0.45, 1}));
    c.Area("Boost Pad", "Boost", {62.5, 0.5}, {1, 1});
    c.Culled("Boost Pad Group", {62.5, 2}, {24, 8}, 1);
    c.Bridge("Bridge", {70, 0}, {80, 0}, 0.1);

    c.line = {{-12, 1}, {30, 1}, {30, 2}, {40, 2}, {40, 3}, {50, 3}, {50, 2},
              {56, 2},  {56, 1}, {70, 1}, {70, 0}, {80, 0}, {80, 1}, {118, 1}};

    // Bots: up each step, then along the ground and over the bridge.
    size_t n = c.JumpOver(c.Node({8, 0}, std::nullopt), 28.5, 31, 0);
    n = c.JumpOver(n, 38.5, 41, 1);
    c.Node({128, 0}, n);
    c.botNames = {"Bia", "Caio", "Duda"};
    c.header.push_back("Three bots (Bia, Caio, Duda) race along the Bot Path.");
    return c;
}

/// The registries hook rings and weapons rely on.
void AddMechanics(Course& c) {
    c.mechanics.push_back(J{{"name", "Hooks"}, {"components", J::array({J{{"type", "HookController"}}})}});
    c.mechanics.push_back(J{{"name", "Effects"}, {"components", J::array({J{{"type", "EffectPresets"}}})}});
}

/// A hook ring at `at` that runners below it, facing right, can swing from.
void HookRing(Course& c, const std::string& objectName, P at, double enterDistance, double exitAngle,
              P exitDistance) {
    J point{{"type", "HookPoint"},
            {"exitAngle", exitAngle},
            {"enterDistance", enterDistance},
            {"enterAngle", Pt({200, 340})},
            {"exitDistance", Pt(exitDistance)},
            {"squareShaderRenderer", Ref(objectName + "/Point/Sector")}};
    J sector{{"name", "Sector"},
             {"components", J::array({J{{"type", "ShapeRenderer"},
                                        {"shape", "Polygon"},
                                        {"fillColor", J::array({1, 0.85, 0.3, 0.12})}}})}};
    c.mechanics.push_back(J{
        {"name", objectName},
        {"layer", "Hook"},
        {"position", Pt(at)},
        {"components", J::array({J{{"type", "Animator"}, {"controller", "anim/hook_ring"}},
                                 J{{"type", "HookBase"}, {"ring", Ref(objectName)}},
                                 J{{"type", "ShapeRenderer"},
                                   {"shape", "Circle"},
                                   {"radius", 0.3},
                                   {"lineWidth", 0.08},
                                   {"fillColor", J::array({1, 0.8, 0.3, 0})},
                                   {"lineColor", "#c8a040"},
                                   {"sortingLayer", 1}}})},
        {"children",
         J::array(
             {J{{"name", "Point"}, {"components", J::array({point})}, {"children", J::array({sector})}}})}});
}

/// A skill box standing on the ground at x; `skill` names the skill it always gives, or none
/// for the rank's table.
void SkillBoxAt(Course& c, const std::string& objectName, P feet, const std::string& skill) {
    J box{{"type", "SkillBox"}, {"look", Ref(objectName)}};
    if (!skill.empty()) box["skillOverride"] = J{{"asset", "settings/skills/" + skill}};
    c.mechanics.push_back(
        J{{"name", objectName},
          {"layer", "Pickup"},
          {"position", Pt({feet.x, feet.y + 0.9})},
          {"components", J::array({J{{"type", "BoxCollider"}, {"size", Pt({1, 1})}, {"isTrigger", true}},
                                   J{{"type", "Animator"}, {"controller", "anim/skill_box"}},
                                   J{{"type", "ShapeRenderer"},
                                     {"shape", "RoundedRect"},
                                     {"size", Pt({0.9, 0.9})},
                                     {"radius", 0.15},
                                     {"lineWidth", 0.06},
                                     {"fillColor", "#3c8ce6"},
                                     {"lineColor", "#ffffff"},
                                     {"sortingLayer", 1}},
                                   box})}});
}

/// Skill boxes, one for each weapon, then two hook rings: one over a pit, one over spikes.
Course HookAndWeapons() {
    Course c;
    c.file = "world2/level1.scene.json";
    c.levelId = "deserto_dunas";
    c.name = "Level 1";
    c.header = {"Skill boxes (the rank's table, then a missile, a saw and a bomb), a pit with a hook ring",
                "over it and spikes under a second ring. One lap; a runner that misses a swing climbs out."};
    c.totalLaps = 1;
    c.start = {8, 0.15};
    c.finish = {130, 0};
    c.stop = {136, 0};
    c.boundsMin = {-16, -8};
    c.boundsMax = {150, 14};
    AddMechanics(c);

    c.Terrain("Ground", {{-14, 0}, {70, 0}}, -4);
    c.Terrain("Pit", {{70, -3}, {78, -3}}, -6);
    c.Terrain("Far Side", {{78, 0}, {148, 0}}, -4);
    // 16 apart: a runner at full speed has charged the last skill (1 s) when it meets the next box.
    SkillBoxAt(c, "Skill Box Table", {16, 0}, "");
    SkillBoxAt(c, "Skill Box Missile", {32, 0}, "missile");
    SkillBoxAt(c, "Skill Box Saw", {48, 0}, "saw");
    SkillBoxAt(c, "Skill Box Bomb", {64, 0}, "bomb");
    HookRing(c, "Hook Ring Pit", {74, 6}, 8, 330, {2, 5});
    c.Spikes("Spikes", 96, 100, 0);
    HookRing(c, "Hook Ring Spikes", {98, 6.5}, 8, 330, {2, 5});

    c.line = {{-12, 1}, {70, 1}, {70, -2}, {78, -2}, {78, 1}, {130, 1}};

    // Bots: past the skill boxes, which they use, a jump over the pit (the ring may swing them
    // across) and over the spikes.
    size_t n = c.JumpOver(c.Node({8, 0}, std::nullopt), 68, 78, 0);
    n = c.JumpOver(n, 94, 100, 0);
    c.Node({140, 0}, n);
    c.botNames = {"Bia", "Caio", "Duda"};
    c.header.push_back("Three bots (Bia, Caio, Duda) race along the Bot Path.");
    return c;
}

J Fields(const std::string& type, J values) {
    return J{{"", J{{type, std::move(values)}}}};
}

/// Every course device once: pads and arrows, a moving platform, a timed signal, an igloo, a
/// camera zone, a no-jump area, penguins, a rolling ball, a piston; diamonds, three stars; the
/// finishing leap into an exit door that needs no key.
Course DeviceParade() {
    Course c;
    c.file = "world2/level2.scene.json";
    c.levelId = "deserto_oasis";
    c.name = "Level 2-2";
    c.header = {"Flat ground past every course device, diamonds and three stars. A jump trigger starts",
                "the finishing leap, which ends in an exit door that needs no key."};
    c.totalLaps = 1;
    c.start = {8, 0.15};
    c.finish = {136, 0};
    c.stop = {142, 0};
    c.boundsMin = {-16, -8};
    c.boundsMax = {156, 16};

    c.Terrain("Ground", {{-14, 0}, {154, 0}}, -4);
    c.Place(
        "templates/devices/MapBorders", "Map Borders", {70, 4},
        Fields("MapBorders",
               J{{"boundaries", J{{"center", J::array({70, 4, 0})}, {"extents", J::array({86, 12, 0})}}}}));
    c.Place("templates/devices/Arrow", "Arrow", {14, 0});
    c.Place("templates/devices/BoostPad", "Boost Pad", {20, 0});
    c.Diamonds("Diamond", 24, 30, 1.5, 0.8);
    c.Star({34, 0.8});
    c.Place("templates/devices/MovingPlatform", "Moving Platform", {40, 3.2});
    c.Place("templates/devices/TimedSignal", "Timed Signal", {46, 4.5});
    c.Place("templates/devices/Igloo", "Igloo", {54, 0});
    c.Star({55, 0.8});
    c.Place("templates/devices/NoJumpArea", "No Jump Area", {62, 0});
    c.Place("templates/devices/CameraZone", "Camera Zone", {72, 0});
    c.Place("templates/devices/PenguinSpawner", "Penguin Spawner", {78, 0});
    c.Place("templates/devices/RollingBall", "Rolling Ball", {92, 5.5});
    c.Place("templates/devices/Piston", "Piston", {102, 7});
    c.Star({106, 0.8});
    c.Diamonds("Diamond B", 110, 116, 1.5, 0.8);
    c.Place("templates/devices/JumpTrigger", "Jump Trigger", {124, 0});
    c.Place("templates/devices/Door", "Exit Door", {130, 0}, Fields("Door", J{{"needsKey", false}}));

    c.line = {{-12, 1}, {136, 1}};

    // Bots: along the ground past every device, through the open exit door to the line.
    c.Chain(c.Node({8, 0}, std::nullopt), {{146, 0}});
    c.botNames = {"Bia", "Caio", "Duda"};
    c.header.push_back("Three bots (Bia, Caio, Duda) race along the Bot Path.");
    return c;
}

/// The frame of a course run out and back: the start at x 20, the exit door's place at x 10, a
/// wall behind it, ground, and a wall past the far end with the unused finish line behind it.
Course OutAndBack(const std::string& file, const std::string& name, double farWall) {
    Course c;
    c.file = file;
    c.name = name;
    c.totalLaps = 1;
    c.start = {20, 0.15};
    c.finish = {farWall + 6, 0};
    c.stop = {farWall + 8, 0};
    c.boundsMin = {-16, -8};
    c.boundsMax = {farWall + 24, 18};
    c.Terrain("Ground", {{-14, 0}, {farWall + 22, 0}}, -4);
    c.Block("Back Wall", {-4, 0}, {-3, 14});
    c.Block("Far Wall", {farWall, 0}, {farWall + 1, 14});
    return c;
}

/// Out to the key and back to the key door: pads and arrows for each way, and some for both.
Course KeyRun() {
    Course c = OutAndBack("world2/level3.scene.json", "Level 2-3", 96);
    c.levelId = "deserto_piramide";
    c.header = {"A key course: right to the key, then back left to the key door behind the start. Pads",
                "and arrows marked forward serve the way out, backwards the way back (hidden until the",
                "key is taken), both turn round; one fixed pad never turns."};
    c.Place("templates/devices/KeyDoor", "Key Door", {10, 0});
    J forward = J{{"alignment", "forward"}}, backwards = J{{"alignment", "backwards"}};
    c.Place("templates/devices/Arrow", "Arrow Out", {26, 0}, Fields("Arrow", forward));
    c.Place("templates/devices/Arrow", "Arrow Back", {27.5, 0}, Fields("Arrow", backwards));
    c.Place("templates/devices/BoostPad", "Pad Out", {32, 0}, Fields("Boost", forward));
    c.Place("templates/devices/BoostPad", "Pad Back", {38, 0}, Fields("Boost", backwards));
    c.Diamonds("Diamond", 42, 48, 1.5, 0.8);
    c.Star({50, 0.8});
    c.Place("templates/devices/BoostPad", "Pad Both", {54, 0});
    c.Place("templates/devices/BoostPad", "Pad Fixed", {60, 0}, Fields("Boost", J{{"fixedDirection", true}}));
    c.Place("templates/devices/Arrow", "Arrow Both", {64, 0});
    c.Star({68, 0.8});
    c.Star({74, 0.8});
    c.Place("templates/devices/Key", "Key", {82, 1});

    c.line = {{10, 1}, {82, 1}};
    return c;
}

/// Out to the key dispenser and back to the robot door with the robot key in tow.
Course RobotKeyRun() {
    Course c = OutAndBack("world2/level4.scene.json", "Level 2-4", 86);
    c.levelId = "deserto_canion";
    c.header = {"A robot key course: the dispenser hangs over the way and shoots its robot key up out",
                "of its mouth; the key follows the runner back to the robot door behind the start."};
    c.Place("templates/devices/RobotDoor", "Robot Door", {10, 0});
    c.Place("templates/devices/BoostPad", "Pad", {30, 0});
    c.Diamonds("Diamond", 36, 42, 1.5, 0.8);
    c.Star({46, 0.8});
    c.Star({56, 0.8});
    c.Star({62, 0.8});
    // Turned over: its up points down, so the key leaves upwards.
    c.Place("templates/devices/KeyDispenser", "Key Dispenser", {72, 4}, J::object(), 180);

    c.line = {{10, 1}, {72, 1}};
    return c;
}

// --- output ----------------------------------------------------------------------------------

std::string Number(double v) {
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, Round(v));
    return ec == std::errc() ? std::string(buffer, end) : "0";
}

bool Flat(const J& j) {
    if (j.is_array()) {
        for (const auto& e : j)
            if (!e.is_primitive()) return false;
        return true;
    }
    return j.is_primitive();
}

std::string Inline(const J& j) {
    if (j.is_number()) return Number(j.get<double>());
    if (j.is_primitive()) return j.dump();
    std::string out = j.is_array() ? "[" : "{ ";
    bool first = true;
    if (j.is_array()) {
        for (const auto& e : j) {
            out += (first ? "" : ", ") + Inline(e);
            first = false;
        }
        return out + "]";
    }
    for (const auto& [k, v] : j.items()) {
        out += (first ? "" : ", ") + J(k).dump() + ": " + Inline(v);
        first = false;
    }
    return out + " }";
}

/// JSON laid out for reading: short values on one line, point lists one row each.
void Write(std::ostringstream& out, const J& j, int indent) {
    std::string pad(static_cast<size_t>(indent), ' ');
    std::string inner(static_cast<size_t>(indent + 2), ' ');
    std::string oneLine = Inline(j);
    if (Flat(j) || static_cast<int>(oneLine.size()) + indent <= 100) {
        out << oneLine;
        return;
    }
    bool array = j.is_array();
    out << (array ? "[\n" : "{\n");
    size_t i = 0;
    for (const auto& [k, v] : j.items()) {
        out << inner;
        if (!array) out << J(k).dump() << ": ";
        Write(out, v, indent + 2);
        out << (++i < j.size() ? ",\n" : "\n");
    }
    out << pad << (array ? "]" : "}");
}

std::string Render(const Course& c) {
    std::ostringstream out;
    out << "// " << c.name << ". Written by korvex-course (tools/course.cpp): change the course there.\n";
    for (const auto& line : c.header) out << "// " << line << "\n";
    Write(out, c.Scene(), 0);
    out << "\n";
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    std::string outDir = std::string(KORVEX_CONTENT_DIR) + "/levels";
    bool check = false;
    CLI::App app{"Writes the shipped Korvex test courses"};
    app.add_option("--out", outDir, "Folder the world folders go in");
    app.add_flag("--check", check, "Compare with the files there instead of writing; exit 1 on a difference");
    if (auto stop = korvex::tools::ParseCommandLine(app, argc, argv, "korvex-course")) return *stop;

    int differing = 0;
    // Each course's scene, and the Tiled map of one that has one (plain JSON: the editor reads no
    // comments).
    std::vector<std::pair<std::string, std::string>> files;
    for (const Course& course : {RunAndSlopes(), ShaftAndZipLine(), Loop(), TiledTerrain(), Bridge(),
                                 WindyHill(), HookAndWeapons(), DeviceParade(), KeyRun(), RobotKeyRun()}) {
        files.emplace_back(course.file, Render(course));
        if (!course.tiledMap.empty()) {
            std::ostringstream map;
            Write(map, course.tiledMapJson, 0);
            map << "\n";
            std::string relative = course.tiledMap.substr(course.tiledMap.find('/') + 1) + ".json";
            files.emplace_back(relative, map.str());
        }
    }
    for (const auto& [relativePath, text] : files) {
        std::filesystem::path path = std::filesystem::path(outDir) / relativePath;
        if (check) {
            std::ifstream in(path, std::ios::binary);
            std::ostringstream current;
            current << in.rdbuf();
            if (!in || current.str() != text) {
                std::error_code ec;
                std::cout << (std::filesystem::exists(path, ec) ? "differs: " : "missing: ") << path.string()
                          << "\n";
                ++differing;
            }
            continue;
        }
        std::filesystem::create_directories(path.parent_path());
        std::ofstream file(path, std::ios::binary);
        file << text;
        if (!file) {
            return korvex::tools::Fail("korvex-course", "cannot write " + path.string());
        }
        std::cout << path.string() << "\n";
    }
    return differing > 0 ? 1 : 0;
}
