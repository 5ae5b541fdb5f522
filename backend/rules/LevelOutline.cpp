/*
 * Turns a level's settings and scene JSON into a LevelOutline, and answers geometric questions
 * about the result. ReadLevelOutline has SceneReader expand templates and flatten the object tree
 * into one list with world transforms and slash-joined paths. A single pass over that list then
 * sorts objects into course, doors, devices and ground by their components, tag and layer.
 * Colliders become world-space points first, and trigger zones are stored as their bounding boxes.
 * The queries only read the finished outline; InsideGround depends on the solid cells having been
 * sorted during loading.
 */
#include "backend/rules/LevelOutline.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>

#include "backend/config/Content.h"

namespace korvex::backend {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr double kPi = 3.14159265358979323846;
// Templates may nest, but never this deep in a sane scene; a cycle ends here.
constexpr int kMaxTemplateDepth = 8;

// Status 500, because the fault lies in the content on disk and not in what a client sent.
ApiError OutlineError(const fs::path& path, const std::string& what) {
    return {500, "ContentInvalid", path.string() + ": " + what};
}

/// Position, rotation and scale of an object, as a 2x3 matrix.
struct Transform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    Point Apply(Point p) const { return {a * p.x + b * p.y + tx, c * p.x + d * p.y + ty}; }
    // Composes two transforms so that `local` is applied first and this one second. With a
    // parent's world transform on the left and a child's local one on the right, the result maps
    // the child's own coordinates to the world; swapping them would give a different placement.
    Transform Then(const Transform& local) const {
        return {a * local.a + b * local.c,        a * local.b + b * local.d,
                c * local.a + d * local.c,        c * local.b + d * local.d,
                a * local.tx + b * local.ty + tx, c * local.tx + d * local.ty + ty};
    }
};

// Callers pass `value(key, json())`, so a missing key arrives as null and takes the fallback just
// like a value of the wrong type.
double Number(const json& j, double fallback) {
    return j.is_number() ? j.get<double>() : fallback;
}

// Takes the first two elements and ignores further ones. If either is not a number the whole
// fallback is used, not one coordinate of it.
Point PointOf(const json& j, Point fallback = {}) {
    if (!j.is_array() || j.size() < 2 || !j[0].is_number() || !j[1].is_number()) return fallback;
    return {j[0].get<double>(), j[1].get<double>()};
}

std::string Text(const json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string{};
}

// Scales first, then rotates counterclockwise by degrees, then moves. With rotation 90 and scale
// (2, 1), the local point (1, 0) lands at (0, 2) before the position is added.
Transform LocalTransform(const json& object) {
    Point at = PointOf(object.value("position", json()));
    Point scale = PointOf(object.value("scale", json()), {1, 1});
    double angle = Number(object.value("rotation", json()), 0) * kPi / 180;
    double cs = std::cos(angle), sn = std::sin(angle);
    return {cs * scale.x, -sn * scale.y, sn * scale.x, cs * scale.y, at.x, at.y};
}

// Returns the first component of the type, or null. The pointer reaches into `object`, so it holds
// only while that JSON is neither changed nor destroyed.
const json* FindComponent(const json& object, const std::string& type) {
    auto list = object.find("components");
    if (list == object.end() || !list->is_array()) return nullptr;
    for (const json& component : *list)
        if (component.is_object() && Text(component, "type") == type) return &component;
    return nullptr;
}

// An empty list gives an inverted box, with min above max, that contains no point. Callers for
// which that matters check for an empty outline first, as ReadDevice does.
Area Bounding(const std::vector<Point>& points) {
    Area box{{std::numeric_limits<double>::max(), std::numeric_limits<double>::max()},
             {std::numeric_limits<double>::lowest(), std::numeric_limits<double>::lowest()}};
    for (Point p : points) {
        box.min = {std::min(box.min.x, p.x), std::min(box.min.y, p.y)};
        box.max = {std::max(box.max.x, p.x), std::max(box.max.y, p.y)};
    }
    return box;
}

Area Grown(Area box, double margin) {
    return {{box.min.x - margin, box.min.y - margin}, {box.max.x + margin, box.max.y + margin}};
}

/// The outline of a collider component in world units; empty for a type without one.
std::vector<Point> ColliderPoints(const json& component, const Transform& world) {
    std::string type = Text(component, "type");
    // The offset is added before the world transform, so it turns and scales with the object.
    Point offset = PointOf(component.value("offset", json()));
    std::vector<Point> local;
    if (type == "BoxCollider") {
        Point size = PointOf(component.value("size", json()), {1, 1});
        double angle = Number(component.value("angle", json()), 0) * kPi / 180;
        double cs = std::cos(angle), sn = std::sin(angle);
        // The corners run counterclockwise around a unit square, so consecutive points are edges
        // of the box and the list can serve directly as a polygon.
        for (Point corner : {Point{-0.5, -0.5}, Point{0.5, -0.5}, Point{0.5, 0.5}, Point{-0.5, 0.5}}) {
            double x = corner.x * size.x, y = corner.y * size.y;
            local.push_back({cs * x - sn * y, sn * x + cs * y});
        }
    } else if (type == "PolygonCollider" || type == "ChainCollider" || type == "EdgeCollider") {
        for (const json& p : component.value("points", json::array())) local.push_back(PointOf(p));
    } else if (type == "CircleCollider") {
        double r = Number(component.value("radius", json()), 0.5);
        // A circle becomes an octagon with its corners on the circle. Corners lie at 0, 90, 180
        // and 270 degrees, so an unrotated circle keeps its exact bounding box, while between
        // corners the outline dips to about 0.92 of the radius.
        for (int k = 0; k < 8; ++k) local.push_back({r * std::cos(k * kPi / 4), r * std::sin(k * kPi / 4)});
    } else {
        // Callers run through all components of an object, so a component that is no collider must
        // come back empty and not as an error.
        return {};
    }
    std::vector<Point> out;
    for (Point p : local) out.push_back(world.Apply({p.x + offset.x, p.y + offset.y}));
    return out;
}

/// One object of the scene with its templates resolved, its world transform and path.
struct SceneObject {
    json object;
    Transform world;
    // Names from the scene root down to this object, joined by "/"; references between objects are
    // looked up by it.
    std::string path;
    /// It or an ancestor moves (a mover, a body that is not static), so it is no fixed ground.
    bool moving = false;
};

// Loads scene parts relative to the content directory and flattens the object tree. Walk drives
// it: it resolves each entry through Resolve, which reads template files and applies overrides
// with Patch, and then descends into the children of the resolved object.
class SceneReader {
public:
    explicit SceneReader(fs::path contentDir) : dir_(std::move(contentDir)) {}

    // Appends the extension unless the address already ends in it: with ".json", "maps/a" becomes
    // "maps/a.json" and "maps/a.json" stays.
    Result<json> ReadFile(const std::string& address, const char* extension) {
        fs::path path = dir_ / address;
        if (path.extension() != extension) path += extension;
        return ReadContentJson(path);
    }

    /// The object with its template merged in: the instance's own fields win, and
    /// "overrides" ({child path: {component type: {field: value}}}) patch the template's parts.
    Result<json> Resolve(const json& instance, int depth) {
        if (!instance.is_object()) return OutlineError(dir_, "a scene object is not a JSON object");
        std::string address = Text(instance, "template");
        if (address.empty()) return instance;
        // The check comes after the return for objects without a template, so only real references
        // count. Depths 0 to 8 pass: a chain of nine templates loads and the tenth is refused.
        if (depth > kMaxTemplateDepth) return OutlineError(dir_ / address, "templates nest too deep");
        auto file = ReadFile(address, ".json");
        if (!file) return file.error();
        auto root = file->find("object");
        if (root == file->end() || !root->is_object())
            return OutlineError(dir_ / address, "holds no \"object\"");
        // The template's root may itself be an instance, so it is resolved completely before this
        // instance's fields go on top. The outermost instance therefore has the last word.
        auto resolved = Resolve(*root, depth + 1);
        if (!resolved) return resolved.error();
        json object = std::move(resolved.value());
        // Just these fields are copied from the instance. Changes to components have to come
        // through "overrides".
        for (const char* key : {"name", "position", "rotation", "scale", "layer", "tag"})
            if (instance.contains(key)) object[key] = instance[key];
        // Overrides run before the instance's extra children are appended, so their paths address
        // the template's own parts only.
        if (auto overrides = instance.find("overrides");
            overrides != instance.end() && overrides->is_object())
            for (const auto& [path, byType] : overrides->items()) Patch(object, path, byType);
        // Extra children are added behind the template's and do not replace them. They are still
        // unresolved here; Walk resolves them when it descends.
        if (auto extra = instance.find("children"); extra != instance.end() && extra->is_array())
            for (const json& child : *extra) object["children"].push_back(child);
        return object;
    }

    // Appends the objects in depth-first order, each parent before its children. A list that is
    // not an array counts as empty, while a template that fails to resolve ends the whole walk
    // with its error.
    Result<void> Walk(const json& list, const Transform& parent, const std::string& prefix, bool moving,
                      std::vector<SceneObject>& out) {
        if (!list.is_array()) return {};
        for (const json& entry : list) {
            auto resolved = Resolve(entry, 0);
            if (!resolved) return resolved.error();
            SceneObject object{std::move(resolved.value()), {}, {}, moving};
            object.world = parent.Then(LocalTransform(object.object));
            object.path =
                prefix.empty() ? Text(object.object, "name") : prefix + "/" + Text(object.object, "name");
            const json* body = FindComponent(object.object, "Body");
            // A Body without a "bodyType" counts as static. The flag is only ever switched on, so
            // everything below a moving object is moving too.
            object.moving = object.moving || FindComponent(object.object, "Mover") ||
                            (body && Text(*body, "bodyType") != "" && Text(*body, "bodyType") != "Static");
            // Children, transform, path and flag are copied out because the object is moved into
            // `out` on the push. A reference to the stored element would not do either, since the
            // recursive calls append to the same vector and may reallocate it.
            json children = object.object.value("children", json::array());
            Transform world = object.world;
            std::string path = object.path;
            bool childMoving = object.moving;
            out.push_back(std::move(object));
            if (auto walked = Walk(children, world, path, childMoving, out); !walked) return walked.error();
        }
        return {};
    }

private:
    // Follows child names down from `object`: "Door/Trigger" selects the child Door, then its
    // child Trigger, and an empty path selects the object itself. A name that is not found ends
    // the patch without an error. Among children of the same name the last one is taken.
    static void Patch(json& object, const std::string& path, const json& byType) {
        json* target = &object;
        size_t start = 0;
        while (start < path.size()) {
            size_t slash = path.find('/', start);
            std::string name =
                path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            json* next = nullptr;
            for (json& child : (*target)["children"])
                if (Text(child, "name") == name) next = &child;
            if (!next) return;
            target = next;
            if (slash == std::string::npos) break;
            start = slash + 1;
        }
        if (!byType.is_object()) return;
        // All components of a named type are patched, not just the first. A JSON merge patch
        // merges nested objects, replaces arrays whole and removes a field whose patch value is
        // null.
        for (json& component : (*target)["components"])
            if (auto fields = byType.find(Text(component, "type")); fields != byType.end())
                component.merge_patch(*fields);
    }

    fs::path dir_;
};

// Resolves a reference of the form {"ref": path} to the first object with that path. The pointer
// is into `objects`, so the list must not grow while it is in use.
const SceneObject* FindPath(const std::vector<SceneObject>& objects, const json& ref) {
    std::string path = ref.is_object() ? Text(ref, "ref") : "";
    for (const SceneObject& object : objects)
        if (object.path == path) return &object;
    return nullptr;
}

// A component without "isTrigger" counts as solid. Components that yield no outline are passed
// over, so the result is the first real collider of the wanted kind, or empty.
std::vector<Point> FirstCollider(const SceneObject& object, bool wantTrigger) {
    for (const json& component : object.object.value("components", json::array())) {
        if (component.value("isTrigger", false) != wantTrigger) continue;
        std::vector<Point> points = ColliderPoints(component, object.world);
        if (!points.empty()) return points;
    }
    return {};
}

// Adds the non-empty tiles of the one layer named by `source` to the solid cells. Later layers of
// the same name are not looked at, and a missing layer is an error.
Result<void> ReadTiledGround(SceneReader& reader, const SceneObject& object, const json& source,
                             LevelOutline& outline) {
    std::string address = Text(source, "map");
    auto map = reader.ReadFile(address, ".json");
    if (!map) return map.error();
    for (const json& layer : map->value("layers", json::array())) {
        if (Text(layer, "name") != Text(source, "layer")) continue;
        int width = layer.value("width", 0);
        const json& data = layer.value("data", json::array());
        // The width divides the tile index below, so zero has to be refused here.
        if (width <= 0 || !data.is_array())
            return OutlineError(address,
                                "layer \"" + Text(layer, "name") + "\" is not a plain array of tiles");
        // Tile number 0 is an empty cell and any other is solid. In a map 10 wide, index 23 is
        // column 3 of row 2 and becomes cell (3, -3).
        for (size_t i = 0; i < data.size(); ++i)
            if (data[i].is_number_unsigned() && data[i].get<uint64_t>() != 0)
                // Row r of the map hangs below the map's origin: cell y = -1 - r.
                outline.solidCells.emplace_back(static_cast<int>(i % width),
                                                -1 - static_cast<int>(i / width));
        // Only the object's world position enters here; its rotation and scale do not affect the
        // cells.
        outline.cellOrigin = object.world.Apply({0, 0});
        // InsideGround finds cells by binary search, which needs exactly this pair order.
        std::sort(outline.solidCells.begin(), outline.solidCells.end());
        return {};
    }
    return OutlineError(address, "has no layer \"" + Text(source, "layer") + "\"");
}

// The checks are independent, so one object can add several devices, for example as a mover that
// is also a magnet floor.
void ReadDevice(const SceneObject& object, LevelOutline& outline) {
    const json& o = object.object;
    std::string tag = Text(o, "tag");
    // An object without a matching collider adds nothing, which keeps inverted boxes out of the
    // device list.
    auto add = [&](DeviceKind kind, std::vector<Point> points, double speed = 0) {
        if (!points.empty()) outline.devices.push_back({kind, Bounding(points), speed});
    };
    if (tag == "Boost") add(DeviceKind::BoostPad, FirstCollider(object, true));
    if (tag == "Air Trail") add(DeviceKind::AirStream, FirstCollider(object, true));
    if (tag == "Magnet") add(DeviceKind::MagnetFloor, FirstCollider(object, false));
    if (Text(o, "layer") == "Passthrough") add(DeviceKind::ZipLine, FirstCollider(object, false));
    if (const json* hook = FindComponent(o, "HookPoint")) {
        Point at = object.world.Apply({0, 0});
        // The reach is the enter distance plus the second exit distance. With the defaults that is
        // 6 + 5 = 11, giving a box of 11 units to each side of the hook.
        double reach = Number(hook->value("enterDistance", json()), 6) +
                       PointOf(hook->value("exitDistance", json()), {2, 5}).y;
        outline.devices.push_back({DeviceKind::HookPoint, Grown(Area{at, at}, reach), 0});
    }
    if (const json* mover = FindComponent(o, "Mover")) {
        Point length = PointOf(mover->value("_moveLength", json()));
        // The lower limit of 0.1 keeps the division below from blowing up on a zero period. A
        // length of (3, 4) with period 2 gives 4 * 2 * 5 / 2 = 20 units per second.
        double period = std::max(Number(mover->value("_period", json()), 1), 0.1);
        // Whatever its easing, a mover covers its length and back in a period; four times the
        // average speed bounds the peak of the steepest easing we ship.
        double speed = 4 * 2 * std::hypot(length.x, length.y) / period;
        // A solid collider is preferred, then a trigger, then the bare position, so a mover is
        // recorded even when it has no collider.
        std::vector<Point> points = FirstCollider(object, false);
        if (points.empty()) points = FirstCollider(object, true);
        if (points.empty()) points.push_back(object.world.Apply({0, 0}));
        // The box is grown by the full length on all sides, so it covers the travel whichever way
        // the mover goes. For the length (3, 4) that is 5 + 2 = 7 units.
        Area area = Bounding(points);
        outline.devices.push_back(
            {DeviceKind::Mover, Grown(area, std::hypot(length.x, length.y) + 2), speed});
    }
}

// The sign of a cross product: true when `r` lies strictly left of the line from `p` to `q`.
// Points exactly on the line count as not left.
bool LeftOf(Point p, Point q, Point r) {
    return (q.x - p.x) * (r.y - p.y) > (q.y - p.y) * (r.x - p.x);
}

// Two segments cross when the ends of each lie on different sides of the other. Segments lying
// along the same line therefore do not count as crossing.
bool SegmentsCross(Point a1, Point a2, Point b1, Point b2) {
    return LeftOf(a1, b1, b2) != LeftOf(a2, b1, b2) && LeftOf(a1, a2, b1) != LeftOf(a1, a2, b2);
}

// Projects `p` onto the line and clamps to the segment's ends. A segment of zero length would
// divide by zero, so it yields `a`.
Point ClosestOnSegment(Point a, Point b, Point p) {
    double dx = b.x - a.x, dy = b.y - a.y;
    double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0) : 0;
    return {a.x + t * dx, a.y + t * dy};
}

double Distance(Point a, Point b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

}  // namespace

// Besides the two ends, the four edges are tested, so a long step that enters and leaves the box
// between two samples is still noticed.
bool Area::Touches(Point a, Point b, double margin) const {
    Area box = Grown(*this, margin);
    if (box.Contains(a) || box.Contains(b)) return true;
    Point corners[] = {box.min, {box.max.x, box.min.y}, box.max, {box.min.x, box.max.y}};
    for (int k = 0; k < 4; ++k)
        if (SegmentsCross(a, b, corners[k], corners[(k + 1) % 4])) return true;
    return false;
}

double LevelOutline::CourseLength() const {
    double length = 0;
    for (size_t i = 1; i < courseLine.size(); ++i) length += Distance(courseLine[i - 1], courseLine[i]);
    return length;
}

// Each segment offers its point closest to `p`, and the nearest one not cut off by a blocking line
// wins. On the line (0,0), (10,0), (10,10), the point (12,4) is 2 away from (10,4) on the second
// segment, so the result is 10 + 4 = 14.
double LevelOutline::CourseDistance(Point p) const {
    if (courseLine.size() < 2) return 0;
    struct Candidate {
        double distance;
        size_t segment;
        Point closest;
    };
    std::vector<Candidate> candidates;
    for (size_t s = 0; s + 1 < courseLine.size(); ++s) {
        Point c = ClosestOnSegment(courseLine[s], courseLine[s + 1], p);
        candidates.push_back({Distance(c, p), s, c});
    }
    // Where two segments meet, both can offer the shared corner at the same distance; the stable
    // sort keeps the earlier segment in front.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
    auto blocked = [&](Point a, Point b) {
        for (const auto& line : blockingLines)
            for (size_t k = 1; k < line.size(); ++k)
                if (SegmentsCross(a, b, line[k - 1], line[k])) return true;
        return false;
    };
    const Candidate* chosen = &candidates.back();
    for (const Candidate& candidate : candidates)
        if (!blocked(candidate.closest, p)) {
            chosen = &candidate;
            break;
        }
    double along = 0;
    for (size_t i = 0; i < chosen->segment; ++i) along += Distance(courseLine[i], courseLine[i + 1]);
    return along + Distance(courseLine[chosen->segment], chosen->closest);
}

// Polygons are tested one at a time, and the point has to be deep enough within a single one of
// them. Tile cells are tried only when no polygon holds it.
bool LevelOutline::InsideGround(Point p, double depth) const {
    for (const auto& polygon : solids) {
        bool inside = false;
        double nearest = std::numeric_limits<double>::max();
        // `j` trails `i` by one and starts at the last corner, which closes the polygon.
        for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
            Point a = polygon[i], b = polygon[j];
            // Counts the edges to the right of `p`; an odd number means inside. Comparing with >
            // on both ends skips horizontal edges, so the division is never by zero, and counts a
            // corner shared by two edges only once where the outline passes through it.
            if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
                inside = !inside;
            nearest = std::min(nearest, Distance(ClosestOnSegment(a, b, p), p));
        }
        if (inside && nearest > depth) return true;
    }
    if (solidCells.empty()) return false;
    auto solid = [&](double x, double y) {
        // Rounds down instead of towards zero, so that -0.5 falls in cell -1 and not in cell 0.
        std::pair<int, int> cell{static_cast<int>(std::floor((x - cellOrigin.x) / cellSize)),
                                 static_cast<int>(std::floor((y - cellOrigin.y) / cellSize))};
        return std::binary_search(solidCells.begin(), solidCells.end(), cell);
    };
    // The point and its four neighbours at `depth` must all be in solid cells. A border between
    // two solid tiles is thus no surface, while a point 0.1 from an open side fails at a depth of
    // 0.3.
    return solid(p.x, p.y) && solid(p.x - depth, p.y) && solid(p.x + depth, p.y) && solid(p.x, p.y - depth) &&
           solid(p.x, p.y + depth);
}

nlohmann::json LevelOutline::ToJson() const {
    auto points = [](const std::vector<Point>& list) {
        // Starts from an explicit array so that an empty list is written as [] and not as null.
        json out = json::array();
        for (Point p : list) out.push_back({p.x, p.y});
        return out;
    };
    auto areas = [](const std::vector<Area>& list) {
        json out = json::array();
        for (const Area& a : list) out.push_back({{"min", {a.min.x, a.min.y}}, {"max", {a.max.x, a.max.y}}});
        return out;
    };
    return {{"levelId", levelId},
            {"startSlots", points({startSlots.begin(), startSlots.end()})},
            {"courseLine", points(courseLine)},
            {"bounds", {{"min", {bounds.min.x, bounds.min.y}}, {"max", {bounds.max.x, bounds.max.y}}}},
            {"totalLaps", totalLaps},
            {"finishLines", areas(finishLines)},
            {"exitDoors", areas(exitDoors)}};
}

// Errors from the settings, the scene, a template or a tile map are passed on at once, so a caller
// gets either a complete outline or none.
Result<LevelOutline> ReadLevelOutline(const fs::path& contentDir, const std::string& levelId) {
    fs::path settingsPath = contentDir / "settings" / "levels" / (levelId + ".json");
    auto settings = ReadContentJson(settingsPath);
    if (!settings) return settings.error();
    LevelOutline outline;
    outline.levelId = levelId;
    outline.scene = Text(settings.value(), "scene");
    if (outline.scene.empty()) return OutlineError(settingsPath, "names no \"scene\"");
    fs::path scenePath = contentDir / outline.scene;
    SceneReader reader(contentDir);
    auto scene = ReadContentJson(scenePath);
    if (!scene) return scene.error();
    std::vector<SceneObject> objects;
    // The whole tree is flattened before anything is interpreted, because a MapProgress refers by
    // path to objects that may come later in the scene.
    if (auto walked = reader.Walk(scene->value("objects", json::array()), {}, "", false, objects); !walked)
        return walked.error();

    bool haveCourse = false;
    for (const SceneObject& object : objects) {
        const json& o = object.object;
        if (const json* game = FindComponent(o, "Game")) {
            outline.totalLaps = game->value("totalLaps", 1);
            for (const json& child : o.value("children", json::array()))
                if (Text(child, "name") == "Start Position") {
                    // The child's position is local to the Game object, hence the Game object's
                    // world transform.
                    Point at = object.world.Apply(PointOf(child.value("position", json())));
                    // The x scale of "Start Position" serves as the distance between slots, which
                    // line up to the left. From x = 10 with a step of 2 they stand at 10, 8, 6 and
                    // so on down to -4.
                    double step = PointOf(child.value("scale", json()), {1, 1}).x;
                    for (size_t i = 0; i < outline.startSlots.size(); ++i)
                        outline.startSlots[i] = {at.x - static_cast<double>(i) * step, at.y};
                }
        }
        if (const json* progress = FindComponent(o, "MapProgress")) {
            if (const json* line = FindComponent(o, "EdgeCollider"))
                outline.courseLine = ColliderPoints(*line, object.world);
            if (const SceneObject* bounds = FindPath(objects, progress->value("bounds", json())))
                outline.bounds = Bounding(FirstCollider(*bounds, true));
            // Only direct children of the referenced object are taken: below "Map/Walls", the path
            // "Map/Walls/A" counts and "Map/Walls/A/B" does not.
            if (const SceneObject* blocking = FindPath(objects, progress->value("blockingPoints", json())))
                for (const SceneObject& line : objects)
                    if (line.path.rfind(blocking->path + "/", 0) == 0 &&
                        line.path.find('/', blocking->path.size() + 1) == std::string::npos)
                        if (const json* edge = FindComponent(line.object, "EdgeCollider"))
                            outline.blockingLines.push_back(ColliderPoints(*edge, line.world));
            haveCourse = outline.courseLine.size() >= 2;
        }
        if (FindComponent(o, "FinishLine"))
            outline.finishLines.push_back(Bounding(FirstCollider(object, true)));
        // Checkpoints are stored in scene order, so the course order promised by the outline rests
        // on how the scene lists them.
        if (FindComponent(o, "MapCheckpoint"))
            outline.checkpoints.push_back(Bounding(FirstCollider(object, true)));
        for (const char* type : {"Door", "KeyDoor", "RobotDoor"})
            if (const json* door = FindComponent(o, type)) {
                // A KeyDoor needs the key by its type, other doors through their "needsKey" field.
                // The flag is shared by the level: one such door sets it for all.
                outline.exitDoors.push_back(Bounding(FirstCollider(object, true)));
                outline.doorsNeedKey =
                    outline.doorsNeedKey || std::string(type) == "KeyDoor" || door->value("needsKey", false);
            }
        if (FindComponent(o, "Key") || FindComponent(o, "KeyDispenser"))
            outline.keys.push_back(Bounding(FirstCollider(object, true)));
        ReadDevice(object, outline);
        if (const json* bot = FindComponent(o, "SmartDummy")) {
            std::string name = Text(*bot, "playerName");
            outline.bots.push_back(name.empty() ? Text(o, "name") : name);
        }
        // Solid ground is what sits on the Scenario layer and stays put. Anything that moves is
        // left out, since its place in the scene file is not where it is during a run.
        if (Text(o, "layer") == "Scenario" && !object.moving && !FindComponent(o, "Door")) {
            for (const json& component : o.value("components", json::array())) {
                std::string type = Text(component, "type");
                // Triggers do not stop a runner and an edge encloses no area, so neither is
                // ground.
                if (component.value("isTrigger", false) || type == "EdgeCollider" || type == "CircleCollider")
                    continue;
                std::vector<Point> polygon = ColliderPoints(component, object.world);
                // Fewer than three points enclose nothing, so they cannot form a polygon for
                // InsideGround.
                if (polygon.size() >= 3) outline.solids.push_back(std::move(polygon));
            }
            const json* tiles = FindComponent(o, "TileMap");
            // Tiles count as ground only when the object also has a TileMapCollider; a tile map
            // without one adds no solid cells.
            if (tiles && FindComponent(o, "TileMapCollider") && tiles->contains("tiled")) {
                outline.cellSize = Number(tiles->value("cellSize", json()), 1);
                if (auto ground = ReadTiledGround(reader, object, (*tiles)["tiled"], outline); !ground)
                    return ground.error();
            }
        }
    }
    // Without at least two course points there is no segment to measure progress on, so the level
    // is refused here.
    if (!haveCourse)
        return OutlineError(scenePath, "has no course line (a MapProgress with an EdgeCollider)");
    if (outline.finishLines.empty() && outline.exitDoors.empty())
        return OutlineError(scenePath, "has neither a finish line nor an exit door");
    return outline;
}

}  // namespace korvex::backend
