/*
 * Checks float keyframe curves from three sides: the value sampled at a time, the keys and
 * tangents a curve holds once built, and the errors FromJson returns. Sample rows build curves in
 * code or through Parse, and one parameterised body evaluates each row. BadCurve rows hold
 * well-formed JSON that FromJson must refuse with a message naming the field.
 */
#include "engine/anim/Curve.h"
#include "support/CaseName.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using engine::CurveMode;
using engine::FloatCurve;
using engine::Keyframe;
using korvex::test::CaseName;
using korvex::test::NameByMember;
using korvex::test::Words;
using ::testing::HasSubstr;

FloatCurve Parse(const char* text) {
    // A bad curve fails the check but still yields an empty curve, because ASSERT macros cannot be
    // used in a function that returns a value. The Sample table calls this while its rows are
    // built, before any test body runs.
    auto curve = FloatCurve::FromJson(nlohmann::json::parse(text));
    EXPECT_TRUE(curve.ok()) << text << ": " << curve.error();
    return curve ? curve.value() : FloatCurve();
}

struct Sample {
    const char* name;
    FloatCurve curve;
    float time;
    float expected;
};

void PrintTo(const Sample& s, std::ostream* os) {
    *os << s.name << " at " << s.time;
}

class AnimCurveEvaluate : public ::testing::TestWithParam<Sample> {};

// Ease in-out has flat tangents, so a quarter in gives h01 = -2/64 + 3/16 = 0.15625, and from 2 to
// 6 that becomes 2 + 4 * 0.15625 = 2.625. Tangents are slopes per unit of time and get multiplied
// by the span: an out tangent of 2 over a span of 2 gives 0.140625 * 2 * 2 = 0.5625 at s = 0.25,
// the same as 4 over a span of 1.
TEST_P(AnimCurveEvaluate, GivesTheExpectedValue) {
    const Sample& s = GetParam();
    EXPECT_NEAR(s.curve.Evaluate(s.time), s.expected, 1e-5f);
}

// Hermite values worked by hand: h00 = 2s^3-3s^2+1, h10 = s^3-2s^2+s, h01 = -2s^3+3s^2, h11 = s^3-s^2.
INSTANTIATE_TEST_SUITE_P(
    AnimSamples, AnimCurveEvaluate,
    ::testing::Values(
        Sample{"linear helper, before the first key", FloatCurve::Linear(1, 0, 3, 10), 0, 0},
        Sample{"linear helper, on the first key", FloatCurve::Linear(1, 0, 3, 10), 1, 0},
        Sample{"linear helper, a quarter in", FloatCurve::Linear(1, 0, 3, 10), 1.5f, 2.5f},
        Sample{"linear helper, on the last key", FloatCurve::Linear(1, 0, 3, 10), 3, 10},
        Sample{"linear helper, after the last key", FloatCurve::Linear(1, 0, 3, 10), 50, 10},
        Sample{"linear JSON, rising segment", Parse(R"({"mode":"linear","keys":[[0,0],[1,10],[3,0]]})"), 0.5f,
               5},
        Sample{"linear JSON, falling segment", Parse(R"({"mode":"linear","keys":[[0,0],[1,10],[3,0]]})"), 2,
               5},
        Sample{"ease in-out, middle", FloatCurve::EaseInOut(0, 0, 1, 1), 0.5f, 0.5f},
        Sample{"ease in-out, a quarter in", FloatCurve::EaseInOut(0, 0, 1, 1), 0.25f, 0.15625f},
        Sample{"ease in-out over a longer span", FloatCurve::EaseInOut(0, 2, 4, 6), 1, 2.625f},
        Sample{"smooth, explicit out tangent", Parse(R"({"keys":[[0,0,0,4],[1,0,0,0]]})"), 0.25f, 0.5625f},
        Sample{"smooth, explicit tangents scale with the span",
               Parse(R"({"keys":[{"time":0,"value":0,"in":0,"out":2},{"time":2,"value":0,"in":0,"out":0}]})"),
               0.5f, 0.5625f},
        Sample{"smooth, automatic tangents", Parse(R"({"keys":[[0,0],[1,1],[2,0]]})"), 0.5f, 0.625f},
        Sample{"smooth, passes through a middle key", Parse(R"({"keys":[[0,0],[1,1],[2,0]]})"), 1, 1},
        Sample{"smooth, clamped before", Parse(R"({"keys":[[0,3,0,9],[1,5,9,0]]})"), -2, 3},
        Sample{"smooth, clamped after", Parse(R"({"keys":[[0,3,0,9],[1,5,9,0]]})"), 7, 5},
        Sample{"single key before", Parse(R"({"keys":[[2,7]]})"), -100, 7},
        Sample{"single key after", Parse(R"({"keys":[[2,7]]})"), 100, 7},
        Sample{"constant", FloatCurve::Constant(3), 12, 3}, Sample{"empty curve", FloatCurve(), 1, 0}),
    [](const auto& info) {
        const auto& p = info.param;
        return CaseName(std::string(p.name) + " at " + Words(p.time));
    });

TEST(AnimCurveTest, LinearModeDerivesTangentsFromNeighbours) {
    // The 99s must be overwritten: the slopes are (4 - 0) / (2 - 0) = 2 and (1 - 4) / (3 - 2) =
    // -3. The middle key gets a different tangent on each side, which keeps the corner sharp.
    FloatCurve curve({{0, 0, 99, 99}, {2, 4, 99, 99}, {3, 1, 99, 99}}, CurveMode::Linear);
    ASSERT_EQ(curve.keys().size(), 3u);
    EXPECT_FLOAT_EQ(curve.keys()[0].outTangent, 2);
    EXPECT_FLOAT_EQ(curve.keys()[1].inTangent, 2);
    EXPECT_FLOAT_EQ(curve.keys()[1].outTangent, -3);
    EXPECT_FLOAT_EQ(curve.keys()[2].inTangent, -3);
}

TEST(AnimCurveTest, ArrayAndObjectKeysReadTheSame) {
    FloatCurve fromArrays = Parse(R"({"keys":[[0,1,0.5,2],[1,3,-1,0]]})");
    FloatCurve fromObjects =
        Parse(R"({"keys":[{"time":0,"value":1,"in":0.5,"out":2},{"time":1,"value":3,"in":-1,"out":0}]})");
    EXPECT_EQ(fromArrays.keys(), fromObjects.keys());
    // Comparing with literal keys as well catches a misreading shared by both forms, such as in
    // and out swapped.
    EXPECT_EQ(fromArrays.keys(), (std::vector<Keyframe>{{0, 1, 0.5f, 2}, {1, 3, -1, 0}}));
}

TEST(AnimCurveTest, KeysGivenOutOfOrderInCodeAreSorted) {
    // Keys given in code are sorted, whereas JSON keys out of order are an error (see the
    // keys[1].time rows below).
    FloatCurve curve({{1, 10}, {0, 0}}, CurveMode::Linear);
    EXPECT_FLOAT_EQ(curve.Evaluate(0.5f), 5);
}

// The error text is matched as a substring and also names the case, so each row needs its own.
struct BadCurve {
    const char* json;
    const char* error;
};

class AnimCurveBadJson : public ::testing::TestWithParam<BadCurve> {};

TEST_P(AnimCurveBadJson, IsAnErrorNamingTheField) {
    auto curve = FloatCurve::FromJson(nlohmann::json::parse(GetParam().json));
    ASSERT_FALSE(curve.ok()) << GetParam().json;
    EXPECT_THAT(curve.error(), HasSubstr(GetParam().error));
}

// 1e300 is finite as a double but too large for a float, so it is refused. Equal times are refused
// as well as falling ones, and tangents in linear mode are an error, not silently dropped.
INSTANTIATE_TEST_SUITE_P(
    AnimErrors, AnimCurveBadJson,
    ::testing::Values(
        BadCurve{R"([[0,1]])", "a curve must be an object"},
        BadCurve{R"({"mode":"linear"})", "keys: missing"},
        BadCurve{R"({"keys":{}})", "keys: expected an array"},
        BadCurve{R"({"keys":[]})", "keys: a curve needs at least one key"},
        BadCurve{R"({"keys":[[0]]})", "keys[0]: expected [time, value] or [time, value, in, out]"},
        BadCurve{R"({"keys":[[0,1],[1,2,3]]})", "keys[1]: expected [time, value]"},
        BadCurve{R"({"keys":[[0,1],[1,"high"]]})", "keys[1].value: expected a finite number"},
        BadCurve{R"({"keys":[[0,1e300]]})", "keys[0].value: expected a finite number"},
        BadCurve{R"({"keys":[[0,1],[0,2]]})", "keys[1].time: 0 is not after the previous key's time"},
        BadCurve{R"({"keys":[[1,1],[0.5,2]]})", "keys[1].time: 0.5 is not after"},
        BadCurve{R"({"keys":[{"time":0}]})", "keys[0].value: missing"},
        BadCurve{R"({"keys":[{"time":0,"value":1,"tan":2}]})", "keys[0]: unknown field \"tan\""},
        BadCurve{R"({"keys":[0.5]})", "keys[0]: expected an array or an object"},
        BadCurve{R"({"keys":[[0,1]],"mode":"bezier"})", "mode: expected \"smooth\" or \"linear\""},
        BadCurve{R"({"keys":[[0,1,0,0]],"mode":"linear"})", "keys[0]: tangents are ignored"},
        BadCurve{R"({"keys":[[0,1]],"wrap":"loop"})", "unknown field \"wrap\""}),
    NameByMember<&BadCurve::error>());

}  // namespace
