/*
 * Covers how controller JSON turns into an AnimatorController, both when it is well formed and
 * when it is rejected. The data tests read files through Load and inspect the resulting layers,
 * states and parameters. The error table feeds small documents built by Doc to FromJson and checks
 * the located message. The later tests write faulty files to a temporary folder and compare the
 * controllers that LoadCached hands out. Results are tested with ok() before value() is used,
 * because a failed load carries only an error text.
 */
#include "engine/anim/AnimatorController.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "support/CaseName.h"
#include "support/TempFolder.h"

namespace {

using engine::AnimatorController;
using korvex::test::NameByMember;
using korvex::test::TempFolder;
using korvex::test::WriteFile;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The folder comes from a macro set by the build. Load takes the full path with its extension,
// while LoadCached further down takes the macro as its root and an address such as "anim/pistol".
const std::filesystem::path kAnimData = std::filesystem::path(KORVEX_TEST_DATA_DIR) / "anim";

// Returns null after recording a non-fatal failure, since gtest's ASSERT macros cannot be used in
// a function that returns a value. Callers therefore need their own ASSERT_TRUE on the pointer
// before they dereference it.
std::shared_ptr<const AnimatorController> LoadData(const char* file) {
    auto loaded = AnimatorController::Load(kAnimData / file);
    EXPECT_TRUE(loaded.ok()) << loaded.error();
    return loaded ? loaded.value() : nullptr;
}

// Pins the contents of stickman.json that the Animator tests also build on, such as the two
// layers, the Movement footsteps and the parameter types. Changing that data file can break both
// sets of tests.
TEST(AnimControllerTest, StickmanLoadsItsLayersStatesAndParameters) {
    auto c = LoadData("stickman.json");
    ASSERT_TRUE(c);
    // Fatal, because the lines below index layers 0 and 1 directly.
    ASSERT_EQ(c->layers().size(), 2u);
    const AnimatorController::Layer& base = c->layers()[0];
    // defaultState is an index into the layer's own states, not a name.
    EXPECT_EQ(base.states[base.defaultState].name, "GetReady");
    for (const char* name : {"Movement", "Jump", "Jump 2", "Fall", "Wall", "Grip", "Tyro", "Dizzy", "Podium1",
                             "Podium3", "GetReady"})
        EXPECT_GE(base.FindState(name), 0) << name;
    EXPECT_GE(c->layers()[1].FindState("Finish Line 1"), 0);
    EXPECT_EQ(base.FindState("Finish Line 1"), -1);

    const AnimatorController::State& movement = base.states[base.FindState("Movement")];
    EXPECT_TRUE(movement.loop);
    // The state stores its speed parameter as an index into parameters(), already resolved from
    // the name, so it is compared with what FindParameter returns.
    EXPECT_EQ(movement.speedParameter, c->FindParameter("Speed"));
    ASSERT_EQ(movement.events.size(), 2u);
    // Event times are fractions of the state's length, not seconds. For a state lasting 0.5 s,
    // 0.25 means 0.125 s after the cycle begins.
    EXPECT_FLOAT_EQ(movement.events[0].time, 0.25f);
    EXPECT_FLOAT_EQ(movement.events[1].time, 0.75f);
    EXPECT_EQ(movement.events[1].function, "Footstep");
    EXPECT_EQ(movement.curves.count("bob"), 1u);

    using Type = AnimatorController::ParameterType;
    ASSERT_EQ(c->parameters().size(), 4u);
    EXPECT_EQ(c->parameters()[c->FindParameter("Grounded")].type, Type::Bool);
    EXPECT_TRUE(c->parameters()[c->FindParameter("Grounded")].defaultBool);
    EXPECT_EQ(c->parameters()[c->FindParameter("Speed")].type, Type::Float);
    EXPECT_EQ(c->parameters()[c->FindParameter("Hook")].type, Type::Bool);
    EXPECT_EQ(c->parameters()[c->FindParameter("Skill-Throw")].type, Type::Trigger);
}

// The event sits at fraction 1.0 of a 1.2 s one-shot, so it is due exactly when the state ends.
// The Animator tests use this file to check that such an end event is not lost and does not
// repeat.
TEST(AnimControllerTest, PistolIntroEndsWithStartRun) {
    auto c = LoadData("pistol.json");
    ASSERT_TRUE(c);
    const AnimatorController::Layer& base = c->layers()[0];
    const AnimatorController::State& intro = base.states[base.defaultState];
    EXPECT_EQ(intro.name, "Intro");
    EXPECT_FLOAT_EQ(intro.length, 1.2f);
    EXPECT_FALSE(intro.loop);
    ASSERT_EQ(intro.events.size(), 1u);
    EXPECT_FLOAT_EQ(intro.events[0].time, 1.0f);
    EXPECT_EQ(intro.events[0].function, "StartRun");
}

// A one-layer controller around the given states and transitions, with one parameter of each type.
std::string Doc(const std::string& states, const std::string& transitions = "[]") {
    // Both arguments are pasted in as raw JSON text, so each must be a complete array. The layer's
    // default state is fixed as "A", so a list without a state of that name is faulty for that
    // reason as well.
    return R"({"parameters":[{"name":"Grounded","type":"bool"},{"name":"Speed","type":"float"},
                              {"name":"Lives","type":"int","default":3},{"name":"Throw","type":"trigger"}],
               "layers":[{"name":"Base","defaultState":"A","states":)" +
           states + R"(,"transitions":)" + transitions + "}]}";
}
// A loops and B, which leaves out "loop", does not. The table relies on the difference: an
// exitTime of 1.5 is refused from B because a one-shot stops at 1. B's place in the list also
// gives it index 1.
const std::string kTwoStates = R"([{"name":"A","length":1,"loop":true},{"name":"B","length":0.5}])";

// One row of the error table. The name becomes part of the test's name, which gtest requires to be
// distinct, so two rows cannot share one.
struct BadController {
    const char* name;
    std::string json;
    // The part of the message to look for, without the "runner.json: " prefix, which the test
    // checks separately. It may start midway, as the rows beginning with "transitions[0]" do by
    // leaving out the layer.
    std::string error;
};

// gtest finds this by argument-dependent lookup, so it must stay in the same namespace as the
// struct. Without it, a failing case would be printed as raw bytes.
void PrintTo(const BadController& c, std::ostream* os) {
    *os << c.name;
}

class AnimControllerBadJson : public ::testing::TestWithParam<BadController> {};

// The text is parsed before FromJson sees it, so each row must be valid JSON with a fault only in
// its meaning. A syntax error would throw from parse here; that kind of fault is covered through a
// file in FileErrorsNameThePath.
TEST_P(AnimControllerBadJson, IsAnErrorNamingFileAndPlace) {
    auto loaded = AnimatorController::FromJson(nlohmann::json::parse(GetParam().json), "runner.json");
    ASSERT_FALSE(loaded.ok());
    // The second argument of FromJson is only a label for messages, and no file of that name is
    // read. The message has to open with it and then lead to the faulty place.
    EXPECT_THAT(loaded.error(), AllOf(StartsWith("runner.json: "), HasSubstr(GetParam().error)));
}

// Rows about states and transitions go through Doc; those about layers, parameters or the top
// level spell out the whole document. Some rows hold two faults and so pin which one must be
// reported. The parameter rows have an empty layer list, itself an error, yet expect the parameter
// message. The "any" row lacks the default state "A" but expects the reserved name. Keep this in
// mind when reordering checks in the loader.
INSTANTIATE_TEST_SUITE_P(
    AnimErrors, AnimControllerBadJson,
    ::testing::Values(
        BadController{"unknown transition target",
                      Doc(kTwoStates, R"([{"from":"A","to":"Nope","exitTime":1}])"),
                      R"(layer "Base": transitions[0] (from "A").to: unknown transition target "Nope")"},
        BadController{"unknown transition source", Doc(kTwoStates, R"([{"from":"Z","to":"B","exitTime":1}])"),
                      R"(transitions[0].from: unknown state "Z")"},
        BadController{"duplicate state", Doc(R"([{"name":"A","length":1},{"name":"A","length":2}])"),
                      R"(layer "Base": states[1].name: duplicate state "A")"},
        BadController{"event time above 1",
                      Doc(R"([{"name":"A","length":1,"events":[{"time":1.5,"function":"Step"}]}])"),
                      R"(states[0] ("A").events[0].time: 1.5 is outside 0..1)"},
        BadController{"event time below 0",
                      Doc(R"([{"name":"A","length":1,"events":[{"time":-0.1,"function":"Step"}]}])"),
                      R"(states[0] ("A").events[0].time: -0.1 is outside 0..1)"},
        BadController{"event without function", Doc(R"([{"name":"A","length":1,"events":[{"time":0.5}]}])"),
                      R"(states[0] ("A").events[0].function: missing)"},
        BadController{
            "unknown parameter in a condition",
            Doc(kTwoStates, R"([{"from":"A","to":"B","conditions":[{"parameter":"Ghost","equals":true}]}])"),
            R"(transitions[0] (from "A").conditions[0].parameter: unknown parameter "Ghost")"},
        BadController{
            "float compared for equality",
            Doc(kTwoStates, R"([{"from":"A","to":"B","conditions":[{"parameter":"Speed","equals":1}]}])"),
            R"(conditions[0].equals: "Speed" is a float parameter; compare floats with greater or less)"},
        BadController{
            "bool compared with greater",
            Doc(kTwoStates, R"([{"from":"A","to":"B","conditions":[{"parameter":"Grounded","greater":0}]}])"),
            R"(conditions[0].greater: "Grounded" is a bool parameter; use equals)"},
        BadController{
            "bool compared with a number",
            Doc(kTwoStates, R"([{"from":"A","to":"B","conditions":[{"parameter":"Grounded","equals":1}]}])"),
            R"(conditions[0].equals: expected true or false, got 1)"},
        BadController{
            "int equal to a fraction",
            Doc(kTwoStates, R"([{"from":"A","to":"B","conditions":[{"parameter":"Lives","equals":1.5}]}])"),
            R"(conditions[0].equals: expected a whole number, got 1.5)"},
        BadController{
            "trigger with a comparison",
            Doc(kTwoStates, R"([{"from":"A","to":"B","conditions":[{"parameter":"Throw","equals":true}]}])"),
            R"(conditions[0].equals: "Throw" is a trigger parameter)"},
        BadController{
            "two comparisons",
            Doc(kTwoStates,
                R"([{"from":"A","to":"B","conditions":[{"parameter":"Speed","greater":1,"less":2}]}])"),
            R"(conditions[0]: give one of equals, greater, less)"},
        BadController{"transition that would always fire", Doc(kTwoStates, R"([{"from":"A","to":"B"}])"),
                      R"(transitions[0] (from "A"): needs conditions or an exitTime)"},
        BadController{"exit time a one-shot never reaches",
                      Doc(kTwoStates, R"([{"from":"B","to":"A","exitTime":1.5}])"),
                      R"(transitions[0] (from "B").exitTime: a non-looping state stops at 1)"},
        BadController{"negative cross-fade",
                      Doc(kTwoStates, R"([{"from":"A","to":"B","exitTime":1,"duration":-1}])"),
                      R"(transitions[0] (from "A").duration: must not be negative)"},
        BadController{"misspelt state field", Doc(R"([{"name":"A","lenght":1}])"),
                      R"(layer "Base": states[0]: unknown field "lenght")"},
        BadController{"state without length", Doc(R"([{"name":"A"}])"), R"(states[0] ("A").length: missing)"},
        BadController{"zero length", Doc(R"([{"name":"A","length":0}])"),
                      R"(states[0] ("A").length: must be more than 0 seconds)"},
        BadController{"speed parameter unknown", Doc(R"([{"name":"A","length":1,"speedParameter":"Pace"}])"),
                      R"(states[0] ("A").speedParameter: unknown parameter "Pace")"},
        BadController{
            "speed parameter not a float", Doc(R"([{"name":"A","length":1,"speedParameter":"Grounded"}])"),
            R"(states[0] ("A").speedParameter: "Grounded" is a bool parameter; speed needs a float one)"},
        BadController{"bad curve",
                      Doc(R"([{"name":"A","length":1,"curves":{"bob":{"keys":[[0,0],[0,1]]}}}])"),
                      R"(states[0] ("A").curves.bob: keys[1].time: 0 is not after)"},
        BadController{"state named any", Doc(R"([{"name":"any","length":1}])"),
                      R"(states[0].name: "any" is reserved)"},
        BadController{
            "unknown default state",
            R"({"layers":[{"name":"Base","defaultState":"Idle","states":[{"name":"A","length":1}]}]})",
            R"(layer "Base": defaultState: unknown state "Idle")"},
        BadController{"no layers", R"({"layers":[]})", "layers: a controller needs at least one layer"},
        BadController{"layers missing", R"({"parameters":[]})", "layers: missing"},
        BadController{
            "duplicate parameter",
            R"({"parameters":[{"name":"Hook","type":"bool"},{"name":"Hook","type":"bool"}],"layers":[]})",
            R"(parameters[1].name: parameter "Hook" is declared twice)"},
        BadController{"unknown parameter type",
                      R"({"parameters":[{"name":"Hook","type":"string"}],"layers":[]})",
                      R"(parameter "Hook": type: expected bool, float, int or trigger)"},
        BadController{"default of the wrong type",
                      R"({"parameters":[{"name":"Speed","type":"float","default":"fast"}],"layers":[]})",
                      R"(parameter "Speed": default: expected a finite number)"},
        BadController{"trigger with a default",
                      R"({"parameters":[{"name":"Throw","type":"trigger","default":true}],"layers":[]})",
                      R"(parameter "Throw": default: a trigger has no default)"},
        BadController{"not an object", "[1, 2]", "top level: expected an object"}),
    NameByMember<&BadController::name>());

// One transition carries a condition for each parameter type, and the checks below follow the
// order in which the conditions are written.
TEST(AnimControllerTest, ReadsConditionsOfEveryKind) {
    auto loaded = AnimatorController::FromJson(
        nlohmann::json::parse(Doc(kTwoStates, R"([{"from":"any","to":"B","duration":0.2,"exitTime":0.5,
            "conditions":[{"parameter":"Grounded","equals":true},{"parameter":"Speed","less":2},
                          {"parameter":"Lives","equals":2},{"parameter":"Throw"}]}])")),
        "runner.json");
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    const AnimatorController::Transition& t = loaded.value()->layers()[0].transitions[0];
    using Test = AnimatorController::Condition::Test;
    // "any" is not looked up as a state but becomes the marker kAnyState, which is why the table
    // above refuses a state with that name.
    EXPECT_EQ(t.from, AnimatorController::kAnyState);
    EXPECT_EQ(t.to, 1);
    EXPECT_FLOAT_EQ(t.duration, 0.2f);
    // The exit time is optional, so a transition that has none can be told apart from one that
    // leaves at 0. This must hold before the value is read on the next line.
    ASSERT_TRUE(t.exitTime.has_value());
    EXPECT_FLOAT_EQ(*t.exitTime, 0.5f);
    ASSERT_EQ(t.conditions.size(), 4u);
    EXPECT_EQ(t.conditions[0].test, Test::Equals);
    EXPECT_TRUE(t.conditions[0].boolValue);
    EXPECT_EQ(t.conditions[1].test, Test::Less);
    EXPECT_EQ(t.conditions[1].number, 2);
    EXPECT_EQ(t.conditions[2].test, Test::Equals);
    // A trigger condition names only its parameter, and being set is the whole test. Adding
    // "equals" to one is an error in the table above.
    EXPECT_EQ(t.conditions[3].test, Test::TriggerSet);
}

// Covers three ways for a file to fail: it is absent, it is not JSON, or it is JSON that describes
// no valid controller. In each case the message must contain the full path.
TEST(AnimControllerTest, FileErrorsNameThePath) {
    TempFolder temp;
    WriteFile(temp / "broken.json", "{\"layers\": [\n  {\"name\": \"Base\",,}\n]}");
    WriteFile(temp / "wrong.json",
              R"({"layers":[{"name":"Base","defaultState":"A","states":[{"name":"A"}]}]})");

    auto missing = AnimatorController::Load(temp / "missing.json");
    ASSERT_FALSE(missing.ok());
    EXPECT_THAT(missing.error(),
                AllOf(HasSubstr((temp / "missing.json").string()), HasSubstr("cannot be opened")));

    auto broken = AnimatorController::Load(temp / "broken.json");
    ASSERT_FALSE(broken.ok());
    EXPECT_THAT(broken.error(), AllOf(HasSubstr((temp / "broken.json").string()), HasSubstr("not valid JSON"),
                                      HasSubstr("line 2")));

    auto wrong = AnimatorController::Load(temp / "wrong.json");
    ASSERT_FALSE(wrong.ok());
    // Compared as a whole rather than by parts: the path stands where FromJson puts its label,
    // followed by the same kind of message as in the table.
    EXPECT_EQ(wrong.error(),
              (temp / "wrong.json").string() + R"(: layer "Base": states[0] ("A").length: missing)");
}

TEST(AnimControllerTest, CachedLoadsShareOneControllerPerAddress) {
    // The cache is shared by the whole process, so it is emptied first to keep entries from
    // earlier tests out of this one, and again at the end so that nothing loaded here carries
    // over.
    AnimatorController::ClearCache();
    auto first = AnimatorController::LoadCached("anim/pistol", KORVEX_TEST_DATA_DIR);
    auto again = AnimatorController::LoadCached("anim/pistol", KORVEX_TEST_DATA_DIR);
    auto other = AnimatorController::LoadCached("anim/stickman", KORVEX_TEST_DATA_DIR);
    ASSERT_TRUE(first.ok()) << first.error();
    ASSERT_TRUE(other.ok()) << other.error();
    // Asks whether both calls gave the same controller object, not merely equal contents. A second
    // read of the file would give a different one.
    EXPECT_EQ(first.value(), again.value());
    EXPECT_NE(first.value(), other.value());

    auto missing = AnimatorController::LoadCached("anim/nothing", KORVEX_TEST_DATA_DIR);
    ASSERT_FALSE(missing.ok());
    // The address was "anim/nothing", so the extension in the message shows that LoadCached adds
    // ".json" itself.
    EXPECT_THAT(missing.error(), HasSubstr("nothing.json"));
    AnimatorController::ClearCache();
}

}  // namespace
