/*
 * Checks how JSON values become component fields: which forms are accepted, which are refused and
 * with what message, and how references are put off until an object tree exists. The value tests
 * go through ContentFields::Read, which finds a Probe field by name in the registry and lets its
 * FieldInfo write the parsed value into probe_. The ReadContext carries the file, object,
 * component and field path that errors are built from. Its resolver receives references instead of
 * having them looked up at once.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/content/ComponentRegistry.h"
#include "engine/content/ContentFixture.h"

namespace content_test {
namespace {

using engine::Component;
using engine::ComponentRegistry;
using engine::ReadContext;
using nlohmann::json;

// The longest field list we promise to support.
struct Wide {
    // Each member starts at its own index, so a member that a read leaves alone can be recognised
    // by its value.
    int f0 = 0, f1 = 1, f2 = 2, f3 = 3, f4 = 4, f5 = 5, f6 = 6, f7 = 7, f8 = 8, f9 = 9, f10 = 10, f11 = 11,
        f12 = 12, f13 = 13, f14 = 14, f15 = 15, f16 = 16, f17 = 17, f18 = 18, f19 = 19, f20 = 20, f21 = 21,
        f22 = 22, f23 = 23, f24 = 24, f25 = 25, f26 = 26, f27 = 27, f28 = 28, f29 = 29, f30 = 30, f31 = 31,
        f32 = 32, f33 = 33, f34 = 34, f35 = 35, f36 = 36, f37 = 37, f38 = 38, f39 = 39, f40 = 40, f41 = 41,
        f42 = 42, f43 = 43, f44 = 44, f45 = 45, f46 = 46, f47 = 47, f48 = 48, f49 = 49, f50 = 50, f51 = 51,
        f52 = 52, f53 = 53, f54 = 54, f55 = 55, f56 = 56, f57 = 57, f58 = 58, f59 = 59, f60 = 60, f61 = 61,
        f62 = 62, f63 = 63;
    // The order of names here is the order of Fields(), which is why f0 is expected at the front
    // and f63 at the back.
    ENGINE_FIELDS(Wide, f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18,
                  f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31, f32, f33, f34, f35, f36,
                  f37, f38, f39, f40, f41, f42, f43, f44, f45, f46, f47, f48, f49, f50, f51, f52, f53, f54,
                  f55, f56, f57, f58, f59, f60, f61, f62, f63)
};
// Takes the place of an object tree: it notes where a reference was read and which path it names,
// without looking anything up.
class RecordingResolver : public engine::RefResolver {
public:
    // The Bind argument is ignored, so a reference read through this resolver is recorded but
    // never bound to an object.
    void Defer(const ReadContext& at, std::string path, Bind) override {
        deferred.push_back(at.Location() + " -> " + path);
    }
    std::vector<std::string> deferred;
};

class ContentFields : public ContentFixture {
protected:
    // Parses the text and reads it into one field of probe_. The text must be valid JSON, since
    // json::parse throws on a syntax error; errors about the value itself come back in the result.
    engine::Result<void> Read(std::string_view field, const std::string& text) {
        ReadContext ctx;
        ctx.file = "test.json";
        ctx.objectPath = "Probe";
        ctx.component = "Probe";
        // Without a resolver, references to scene objects are refused while reading.
        ctx.refs = &resolver_;
        const engine::FieldInfo* info = ComponentRegistry::Get().Find("Probe")->FindField(field);
        if (!info) return engine::Failure("no field " + std::string(field));
        // A void* carries no type, so the pointer is converted to the Component base first.
        // Passing the Probe pointer directly would give another address if that base did not sit
        // at the start of the object.
        return info->Read(static_cast<void*>(static_cast<Component*>(probe_.get())), json::parse(text), ctx);
    }

    std::shared_ptr<Probe> probe_ = std::make_shared<Probe>();
    RecordingResolver resolver_;
};

// One accepted value: the field, its JSON text, and a check on the Probe after the read.
struct GoodValue {
    const char* field;
    const char* json;
    std::function<bool(const Probe&)> holds;
};

TEST_F(ContentFields, ReadsEveryValueKind) {
    // Partial values leave the rest as it was: [1, 2] sets x and y of v3 while z stays 5, and
    // {"jump": 4} leaves lives at 3. In team, the empty object makes an element that has its
    // defaults.
    const GoodValue cases[] = {
        {"flag", "true", [](const Probe& p) { return p.flag; }},
        {"count", "-12", [](const Probe& p) { return p.count == -12; }},
        {"count", "2147483647", [](const Probe& p) { return p.count == 2147483647; }},
        {"small", "255", [](const Probe& p) { return p.small == 255; }},
        {"speed", "2", [](const Probe& p) { return p.speed == 2.0f; }},
        {"speed", "-0.25", [](const Probe& p) { return p.speed == -0.25f; }},
        {"precise", "0.1", [](const Probe& p) { return p.precise == 0.1; }},
        {"label", "\"hi there\"", [](const Probe& p) { return p.label == "hi there"; }},
        {"v2", "[1.5, -2]", [](const Probe& p) { return p.v2 == engine::Vec2(1.5f, -2); }},
        {"v3", "[1, 2, 3]", [](const Probe& p) { return p.v3 == engine::Vec3(1, 2, 3); }},
        {"v3", "[1, 2]", [](const Probe& p) { return p.v3 == engine::Vec3(1, 2, 5); }},
        {"color", "[0.5, 0.25, 0, 0.75]",
         [](const Probe& p) {
             return p.color == engine::Color{0.5f, 0.25f, 0, 0.75f};
         }},
        {"color", "[0, 1, 0]",
         [](const Probe& p) {
             // Three numbers are enough for a color; alpha then becomes 1.
             return p.color == engine::Color{0, 1, 0, 1};
         }},
        {"color", "\"#ff000080\"",
         [](const Probe& p) {
             // Hex pairs are divided by 255: ff gives 1, and 80 is 128, so alpha is about 0.502.
             return p.color == engine::Color{1, 0, 0, 128 / 255.0f};
         }},
        {"color", "\"#00FF00\"",
         [](const Probe& p) {
             // Six digits leave alpha at 1, and upper-case digits are read like lower-case ones.
             return p.color == engine::Color{0, 1, 0, 1};
         }},
        {"mode", "\"Fly\"", [](const Probe& p) { return p.mode == Mode::Fly; }},
        {"list", "[3, 1, 2]",
         [](const Probe& p) {
             return p.list == std::vector<int>{3, 1, 2};
         }},
        {"list", "[]", [](const Probe& p) { return p.list.empty(); }},
        {"pair", "[1, 2.5]",
         [](const Probe& p) {
             return p.pair == std::array<float, 2>{1, 2.5f};
         }},
        {"skills", "{\"jump\": 4}", [](const Probe& p) { return p.skills.jump == 4 && p.skills.lives == 3; }},
        {"team", "[{\"lives\": 1}, {}]",
         [](const Probe& p) { return p.team.size() == 2 && p.team[0].lives == 1 && p.team[1].lives == 3; }},
        {"target", "null", [](const Probe& p) { return !p.target; }},
        {"tuning", "null", [](const Probe& p) { return !p.tuning; }},
        {"spawn", "null", [](const Probe& p) { return !p.spawn; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = " + c.json);
        // A fresh Probe for each case keeps an earlier value from satisfying a later check. The
        // empty list, for example, follows a case that fills the same field.
        probe_ = std::make_shared<Probe>();
        auto r = Read(c.field, c.json);
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_TRUE(c.holds(*probe_));
    }
}

// One refused value. The error is a fragment to be found in the message, not the whole text.
struct BadValue {
    const char* field;
    const char* json;
    const char* error;
};

TEST_F(ContentFields, BadValuesNameTheFieldAndTheProblem) {
    // The field path grows with nesting: v2[1] for an element, skills.jumpp for a member,
    // team[0].jump for both. Range limits follow the C++ type, so 3000000000 is too large for
    // count, 256 for small, and 1e300 for a float although a double can hold it. For assets and
    // templates the address is checked during the read, so a missing file is reported at the field
    // that names it.
    const BadValue cases[] = {
        {"flag", "1", "field \"flag\": expected true or false, got 1"},
        {"count", "5.5", "field \"count\": expected a whole number, got 5.5"},
        {"count", "3000000000", "3000000000 is out of range (-2147483648..2147483647)"},
        {"small", "256", "256 is out of range (0..255)"},
        {"small", "-1", "-1 is out of range (0..255)"},
        {"speed", "\"fast\"", "field \"speed\": expected a number, got \"fast\""},
        {"speed", "1e300", "is out of range"},
        {"label", "7", "expected a string, got 7"},
        {"v2", "[1]", "field \"v2\": expected [x, y], got a list"},
        {"v2", "[1, \"a\"]", "field \"v2[1]\": expected a number, got \"a\""},
        {"v3", "[1, 2, 3, 4]", "expected [x, y, z] or [x, y]"},
        {"color", "\"#12345\"", "expected [r, g, b, a], [r, g, b] or \"#rrggbbaa\""},
        {"color", "\"#gg0000ff\"", "expected [r, g, b, a]"},
        {"mode", "\"Swim\"", "field \"mode\": \"Swim\" is not a Mode (one of Walk, Run, Fly)"},
        {"mode", "1", "expected a Mode name, got 1"},
        {"list", "{}", "field \"list\": expected a list, got an object"},
        {"list", "[1, \"x\"]", "field \"list[1]\": expected a whole number"},
        {"pair", "[1, 2, 3]", "expected exactly 2 elements, got 3"},
        {"skills", "{\"jumpp\": 1}", "field \"skills.jumpp\": Skills has no such field"},
        {"skills", "{\"lives\": 1.5}", "field \"skills.lives\": expected a whole number"},
        {"skills", "[]", "expected an object of Skills fields, got a list"},
        {"team", "[{\"jump\": \"x\"}]", "field \"team[0].jump\": expected a number"},
        {"target", "\"Player\"", "expected {\"ref\": \"Path/To/Object\"} or null, got \"Player\""},
        {"target", "{\"ref\": \"A\", \"component\": \"Marker\"}",
         "\"component\" only applies to references to components"},
        {"target", "{\"path\": \"A\"}", "got an object with \"path\""},
        {"peer", "{\"ref\": \"A\", \"component\": \"Nope\"}", "unknown component type \"Nope\""},
        {"tuning", "\"settings/tuning\"", "expected {\"asset\": \"address\"} or null"},
        {"tuning", "{\"asset\": \"settings/missing\"}",
         "field \"tuning\": no content at address \"settings/missing\""},
        {"tuning", "{\"asset\": \"settings/badTuning\"}",
         "settings/badTuning.json: field \"gravity\": expected a number"},
        {"spawn", "5", "expected \"address\" or {\"template\": \"address\"} or null, got 5"},
        {"spawn", "\"templates/Missing\"", "no content at address \"templates/Missing\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = " + c.json);
        auto r = Read(c.field, c.json);
        ASSERT_FALSE(r.ok());
        EXPECT_NE(r.error().find(c.error), std::string::npos) << r.error();
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. It holds for a broken asset file too: the place of the referring field comes first
        // and the asset's own error follows.
        EXPECT_EQ(r.error().rfind("test.json: object \"Probe\", component \"Probe\", field \"", 0), 0u)
            << r.error();
    }
}

TEST_F(ContentFields, RefsWaitForTheTree) {
    // Nothing exists at this path, but the read succeeds because the lookup is left to the
    // resolver.
    ASSERT_TRUE(Read("team", R"([{"buddy": {"ref": "Later/Object"}}])").ok());
    ASSERT_TRUE(Read("any", R"({"ref": ".", "component": "Marker"})").ok());
    // The place is written down while the field is being read, so the index and member name in
    // team[0].buddy are still known when a later lookup fails.
    EXPECT_EQ(resolver_.deferred,
              (std::vector<std::string>{
                  R"(test.json: object "Probe", component "Probe", field "team[0].buddy" -> Later/Object)",
                  R"(test.json: object "Probe", component "Probe", field "any" -> .)"}));
}

TEST_F(ContentFields, RefsAreRefusedWhereNoTreeExists) {
    // No resolver is set, which is how the reader knows that there is no tree. With no object or
    // component set either, the message names just the file.
    ReadContext ctx;
    ctx.file = "settings/x.json";
    engine::Ref<engine::GameObject> target;
    // Calls the codec directly, because the Read helper would supply a resolver.
    auto r = engine::FieldCodec<engine::Ref<engine::GameObject>>::Read(json::parse(R"({"ref": "A"})"), target,
                                                                       ctx);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "settings/x.json: references to scene objects are not allowed here");
}

TEST_F(ContentFields, SixtyFourNamesMakeSixtyFourFields) {
    // Wide is a plain struct that the registry does not know; its field list is reached through
    // the codec.
    const auto& fields = engine::FieldCodec<Wide>::Fields();
    ASSERT_EQ(fields.size(), 64u);
    EXPECT_EQ(fields.front()->name, "f0");
    EXPECT_EQ(fields.back()->name, "f63");
    Wide wide;
    ReadContext ctx;
    ASSERT_TRUE(engine::FieldCodec<Wide>::Read(json::parse(R"({"f63": -1, "f31": -2})"), wide, ctx).ok());
    EXPECT_EQ(wide.f63, -1);
    EXPECT_EQ(wide.f31, -2);
    // Fields that the JSON does not name keep their values, so f62 is still 62 after f63 and f31
    // were read.
    EXPECT_EQ(wide.f62, 62);
}

}  // namespace
}  // namespace content_test
