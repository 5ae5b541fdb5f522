#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/core/Error.h"

namespace korvex::backend {

struct Point {
    double x = 0;
    double y = 0;
};

/// An axis-aligned box in world units.
struct Area {
    Point min;
    Point max;

    bool Contains(Point p, double margin = 0) const {
        return p.x >= min.x - margin && p.x <= max.x + margin && p.y >= min.y - margin &&
               p.y <= max.y + margin;
    }
    /// Whether the straight step from `a` to `b` touches the box grown by `margin`.
    bool Touches(Point a, Point b, double margin = 0) const;
};

/// Course devices that move runners faster than they run by themselves.
enum class DeviceKind { BoostPad, AirStream, ZipLine, HookPoint, Mover, MagnetFloor };

struct Device {
    DeviceKind kind = DeviceKind::BoostPad;
    /// Where the device acts (its collider, or for a hook point the reach of its rope).
    Area area;
    /// For a mover: the fastest it carries what stands on it, units per second.
    double speed = 0;
};

/// What a level is made of, as far as judging a recorded run needs it, read from the level's
/// shipped scene without the game. Also what a page needs to draw the course.
struct LevelOutline {
    std::string levelId;
    /// Content path of the scene.
    std::string scene;
    std::array<Point, 8> startSlots{};
    /// From the start to the finish, world units.
    std::vector<Point> courseLine;
    /// Walls between stretches of the course that lie side by side.
    std::vector<std::vector<Point>> blockingLines;
    Area bounds;
    /// 0 or less: one crossing of the finish line finishes.
    int totalLaps = 1;
    /// In course order; a lap counts only after all of them.
    std::vector<Area> checkpoints;
    std::vector<Area> finishLines;
    /// Doors that end the race when entered; on key levels only with the key.
    std::vector<Area> exitDoors;
    bool doorsNeedKey = false;
    /// Where the key (or the dispenser of a robot key) is taken.
    std::vector<Area> keys;
    std::vector<Device> devices;
    /// Names of the level's bot runners.
    std::vector<std::string> bots;
    /// Fixed solid ground, each a closed polygon.
    std::vector<std::vector<Point>> solids;
    /// Solid tile cells (unit squares by their lower-left corner), sorted.
    std::vector<std::pair<int, int>> solidCells;
    Point cellOrigin;
    double cellSize = 1;

    double CourseLength() const;
    /// How far along the course line `p` lies, in units: the nearest point of the line that
    /// the straight link from `p` reaches without crossing a blocking line.
    double CourseDistance(Point p) const;
    /// Whether `p` lies inside fixed ground by more than `depth`.
    bool InsideGround(Point p, double depth) const;
    /// The course for a drawing: start slots, course line, bounds, finish and doors.
    nlohmann::json ToJson() const;
};

/// Reads the level `levelId` of the content under `contentDir`: its settings file
/// settings/levels/<id>.json names the scene; templates and Tiled maps the scene uses are read
/// beside it. The error (code "ContentInvalid") names the file and what was wrong.
Result<LevelOutline> ReadLevelOutline(const std::filesystem::path& contentDir, const std::string& levelId);

}  // namespace korvex::backend
