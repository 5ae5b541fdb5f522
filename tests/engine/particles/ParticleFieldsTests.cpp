/*
 * Reads JSON text into single fields of a ParticleSystem through the component registry and checks
 * the stored values or the error. The fixture registers the components and owns one system; its
 * Read looks a field up by name, parses the text and hands the result to the field's reader. Each
 * test makes several reads into the same system, so earlier values are still there when later text
 * is applied.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/camera/CameraRegistration.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/particles/ParticleSystem.h"

namespace {

using engine::ParticleSystem;
using nlohmann::json;

class ParticleFields : public ::testing::Test {
protected:
    ParticleFields() { engine::RegisterPresentationComponents(registry_); }

    engine::Result<void> Read(const char* field, const char* text) {
        engine::ReadContext ctx;
        // The tests look for this file name in the error text.
        ctx.file = "dust.json";
        ctx.objectPath = "Dust";
        ctx.component = "ParticleSystem";
        const engine::FieldInfo* info = registry_.Find("ParticleSystem")->FindField(field);
        if (!info) return engine::Failure(std::string("no field ") + field);
        // json::parse throws on malformed text, so the bad inputs must be valid JSON of the wrong
        // shape.
        return info->Read(static_cast<engine::Component*>(ps_.get()), json::parse(text), ctx);
    }

    engine::ComponentRegistry registry_;
    std::shared_ptr<ParticleSystem> ps_ = std::make_shared<ParticleSystem>();
};

TEST_F(ParticleFields, RangesAreANumberAPairOrMinAndMax) {
    struct Case {
        const char* json;
        engine::FloatRange expected;
    };
    // A single number fills both ends. The last case leaves out min and gets 0, not the 0.5 stored
    // by the case before it.
    const Case cases[] = {{"2", {2, 2}},
                          {"[1, 3]", {1, 3}},
                          {R"({"min": 0.5, "max": 4})", {0.5f, 4}},
                          {R"({"max": 6})", {0, 6}}};
    for (const Case& c : cases) {
        ASSERT_TRUE(Read("startLifetime", c.json)) << c.json;
        EXPECT_EQ(ps_->startLifetime, c.expected) << c.json;
    }
    for (const char* bad : {"\"long\"", "[1, 2, 3]", R"({"mean": 1})", "[1, \"x\"]"}) {
        auto r = Read("startLifetime", bad);
        ASSERT_FALSE(r) << bad;
        EXPECT_NE(r.error().find("startLifetime"), std::string::npos) << r.error();
        EXPECT_NE(r.error().find("dust.json"), std::string::npos) << r.error();
    }
}

TEST_F(ParticleFields, ReadsShapeBurstsCurvesAndGradients) {
    ASSERT_TRUE(Read("shape", R"({"type": "Circle", "radius": 2})"));
    EXPECT_EQ(ps_->shape.type, engine::EmitterShapeType::Circle);
    EXPECT_EQ(ps_->shape.radius, 2);
    ASSERT_TRUE(Read("bursts", R"([{"time": 0.5, "count": 3}])"));
    ASSERT_EQ(ps_->bursts.size(), 1u);
    EXPECT_EQ(ps_->bursts[0].count, 3);
    ASSERT_TRUE(Read("sizeOverLifetime", R"({"mode": "linear", "keys": [[0, 1], [1, 0]]})"));
    EXPECT_NEAR(ps_->sizeOverLifetime.Evaluate(0.25f), 0.75f, 1e-5f);
    ASSERT_TRUE(Read("colorOverLifetime",
                     R"([{"time": 1, "color": [1, 0, 0, 0]}, {"time": 0, "color": "#ffffff"}])"));
    // The keys arrive with time 1 first. Halfway between opaque white at 0 and transparent red at
    // 1, green and alpha are both 0.5.
    const engine::Color mid = ps_->colorOverLifetime.Evaluate(0.5f);
    EXPECT_NEAR(mid.g, 0.5f, 1e-5f) << "keys are sorted by time";
    EXPECT_NEAR(mid.a, 0.5f, 1e-5f);
    ASSERT_TRUE(Read("stopAction", R"("Destroy")"));
    EXPECT_EQ(ps_->stopAction, engine::ParticleStopAction::Destroy);

    // An empty key list is an error that names the field, not an empty curve.
    auto bad = Read("sizeOverLifetime", R"({"keys": []})");
    ASSERT_FALSE(bad);
    EXPECT_NE(bad.error().find("sizeOverLifetime"), std::string::npos) << bad.error();
}

}  // namespace
