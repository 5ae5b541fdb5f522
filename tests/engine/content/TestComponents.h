/*
 * Declares the data and component types that content is read into, with ENGINE_FIELDS naming the
 * members each type exposes. Members left off those lists, such as spins or created, are run-time
 * notes that only code changes. Several defaults are not zero, so a test can tell a value left
 * alone from one read as zero.
 */
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/Engine.h"

// Components and settings the content tests read, one of each field kind.
namespace content_test {

ENGINE_ENUM(Mode, Walk, Run, Fly)

struct Skills {
    float jump = 1;
    int lives = 3;
    // A ref inside a plain struct, so filling refs has to reach into nested values and, through
    // Probe's team, into list elements.
    engine::Ref<engine::GameObject> buddy;
    ENGINE_FIELDS(Skills, jump, lives, buddy)
};

struct Gravity {
    float strength = -9.8f;
    ENGINE_FIELDS(Gravity, strength)
};

struct Tuning {
    float gravity = -9.8f;
    int iterations = 4;
    std::string title;
    Mode mode = Mode::Walk;
    std::vector<float> steps;
    engine::AssetRef<Gravity> nested;
    ENGINE_FIELDS(Tuning, gravity, iterations, title, mode, steps, nested)
};

class Marker : public engine::Component {
public:
    int id = 0;
    ENGINE_FIELDS(Marker, id)
};

class Probe : public engine::Component {
public:
    bool flag = false;
    int count = 0;
    uint8_t small = 0;
    float speed = 90;
    double precise = 0;
    std::string label;
    engine::Vec2 v2;
    engine::Vec3 v3{0, 0, 5};
    engine::Color color;
    Mode mode = Mode::Walk;
    std::vector<int> list;
    // The braces matter: without them the two floats would start with indeterminate values.
    std::array<float, 2> pair{};
    Skills skills;
    std::vector<Skills> team;
    engine::Ref<engine::GameObject> target;
    engine::Ref<engine::Transform> anchor;
    engine::Ref<Probe> peer;
    engine::Ref<Marker> marker;
    engine::Ref<engine::Component> any;
    engine::AssetRef<Tuning> tuning;
    engine::ObjectTemplateRef spawn;

    // Not in ENGINE_FIELDS, so it counts calls to Spin and nothing else.
    int spins = 0;
    void Spin() { ++spins; }

    ENGINE_FIELDS(Probe, flag, count, small, speed, precise, label, v2, v3, color, mode, list, pair, skills,
                  team, target, anchor, peer, marker, any, tuning, spawn)
    ENGINE_METHODS(Probe, Spin)
};

class DerivedProbe : public Probe {
public:
    int extra = 0;
    // Sets a value unlike the default 0, so a call leaves a visible trace.
    void Wave() { extra = -1; }
    // Names only what this class adds; the inherited members are in Probe's own list.
    ENGINE_FIELDS(DerivedProbe, extra)
    ENGINE_METHODS(DerivedProbe, Wave)
};

/// Records what its refs showed when OnCreate ran.
class RefReader : public engine::Component {
public:
    engine::Ref<engine::GameObject> sibling;
    engine::Ref<Marker> marker;
    std::string seenSibling;
    int seenMarker = -1;
    ENGINE_FIELDS(RefReader, sibling, marker)

protected:
    void OnCreate() override {
        seenSibling = sibling ? sibling->name() : "<none>";
        seenMarker = marker ? marker->id : -1;
    }
};

class FrameCounter : public engine::Component {
public:
    int frames = 0;
    // Kept apart from frames because OnCreate can run long before the first OnFrame.
    bool created = false;
    ENGINE_FIELDS(FrameCounter, frames)

protected:
    void OnCreate() override { created = true; }
    void OnFrame() override { ++frames; }
};

class Shape : public engine::Component {
public:
    virtual float Area() const = 0;
};

// Absent from RegisterTestComponents, which makes it the type the registry is not told about.
class Unregistered : public engine::Component {};

/// Registers the types above once for the whole test run (the registry is process-wide).
void RegisterTestComponents();

}  // namespace content_test
