// korvex-course: writes the shipped test courses (content/levels/world*/*.scene.json).
//   korvex-course [--out DIR] [--check]
// The scene files are what the game loads; this only saves laying them out by hand. --check
// compares instead of writing and exits 1 when a shipped file differs from what it would write.
#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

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

J Ref(const std::string& path) {
    return J{{"ref", path}};
}

/// One course: scene objects in scene order plus the map data gathered on the way.
class Course {
public:
    std::string file;
    std::vector<std::string> header;
    std::string name;
    int totalLaps = 1;
    P start;   // slot 0, feet
    P stop;    // where a finished runner stops
    P finish;  // finish line, bottom centre
    P boundsMin, boundsMax;
    std::vector<P> line;                   // the course line, start to finish line
    std::vector<std::vector<P>> blockers;  // where the course doubles back
    std::vector<P> checkpoints;            // bottom centres, in course order
    std::vector<std::pair<P, std::string>> tiles;
    J scenery = J::array();
    std::vector<std::string> stars;  // scene paths of the three stars, in star order

    // --- scenery ---------------------------------------------------------------------------

    /// Solid ground under a profile running left to right, down to `bottom`: one loop, so the
    /// runner slides over the joints between flat stretches and slopes.
    void Terrain(const std::string& objectName, std::vector<P> profile, double bottom,
                 const std::string& tag = "") {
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

    // --- the scene -------------------------------------------------------------------------

    J Scene() const {
        J objects = J::array();
        objects.push_back(GameObject());
        objects.push_back(Named("Update Manager", "UpdateManager"));
        objects.push_back(Named("Stats Tracker", "StatsTracker"));
        objects.push_back(SharedParticlesObject());
        objects.push_back(Cameras("Main Camera"));
        objects.push_back(RaceCamera());
        objects.push_back(FinishCamera());
        objects.push_back(Named("Reference Holder", "ReferenceHolder"));
        objects.push_back(
            J{{"name", "Tiles"},
              {"components", J::array({J{{"type", "TilesController"}, {"tilemapFx", Ref("Tilemap FX")}}})}});
        objects.push_back(TileMapObject());
        objects.push_back(MapProgressObject());
        objects.push_back(MapBoundsObject());
        objects.push_back(BlockersObject());
        objects.push_back(
            J{{"name", "Pistol"},
              {"position", Pt({start.x - 3, start.y + 4})},
              {"components", J::array({J{{"type", "Animator"}, {"controller", "anim/pistol"}}})}});
        objects.push_back(FinishLineObject());
        if (!checkpoints.empty()) objects.push_back(CheckpointsObject());
        J level = J{{"name", "Level"}, {"children", scenery}};
        objects.push_back(level);
        objects.push_back(J{
            {"template", "templates/Stickman"},
            {"name", "Player"},
            {"position", Pt(start)},
            {"overrides",
             J{{"", J{{"Stickman", J{{"isMainPlayer", true}, {"position", 0}, {"playerName", "Você"}}}}}}}});
        objects.push_back(
            J{{"name", "Player Control"},
              {"components", J::array({J{{"type", "PlayerControl"}, {"stickman", Ref("Player")}}})}});
        return J{{"name", name}, {"objects", objects}};
    }

private:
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
        return J{{"name", "Shared Particles"},
                 {"components",
                  J::array({J{{"type", "SharedParticles"}, {"smokeL", Ref("Shared Particles/Smoke L")}}})},
                 {"children", J::array({J{{"name", "Smoke L"}, {"components", J::array({smoke})}}})}};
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
        return J{{"name", "Tilemap FX"},
                 {"components", J::array({J{{"type", "TileMap"}, {"cellSize", 1}, {"tiles", list}}})}};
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
    return c;
}

/// Magnet floor, a wall-jump shaft, a zip line down and an air stream over a wall; no laps.
Course ShaftAndZipLine() {
    Course c;
    c.file = "world1/level2.scene.json";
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
    return c;
}

/// Two laps of a loop: right along the ground, up a shaft, back left on a zip line over the ground.
Course Loop() {
    Course c;
    c.file = "world1/level4.scene.json";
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
    c.Place("templates/devices/MapBorders", "Map Borders", {70, 4},
            Fields("MapBorders", J{{"boundaries", J{{"center", J::array({70, 4, 0})},
                                                   {"extents", J::array({86, 12, 0})}}}}));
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
    CLI11_PARSE(app, argc, argv);

    int differing = 0;
    for (const Course& course : {RunAndSlopes(), ShaftAndZipLine(), Loop(), DeviceParade(), KeyRun(),
                                 RobotKeyRun()}) {
        std::filesystem::path path = std::filesystem::path(outDir) / course.file;
        std::string text = Render(course);
        if (check) {
            std::ifstream in(path, std::ios::binary);
            std::ostringstream current;
            current << in.rdbuf();
            if (!in || current.str() != text) {
                std::cout << "differs: " << path.string() << "\n";
                ++differing;
            }
            continue;
        }
        std::filesystem::create_directories(path.parent_path());
        std::ofstream file(path, std::ios::binary);
        file << text;
        if (!file) {
            std::cerr << "korvex-course: cannot write " << path.string() << "\n";
            return 2;
        }
        std::cout << path.string() << "\n";
    }
    return differing > 0 ? 1 : 0;
}
