/*
 * Checks how JSON templates become objects. LoadTemplate parses a file once into an inactive
 * prototype and reports bad files there; Instantiate makes an object from it, with optional
 * overrides, and points its refs into the new object. The first fixture follows that whole path
 * and owns an Engine whose active scene receives the instances; the second writes faulty files to
 * a temporary root and stops at loading. Error tests match text that names the file, object,
 * component and field, so the wording is part of what is checked.
 */
#include <gtest/gtest.h>

#include "engine/content/Content.h"
#include "engine/content/ContentFixture.h"
#include "engine/content/FieldCodecs.h"
#include "engine/content/ObjectTemplate.h"
#include "engine/core/Engine.h"
#include "support/TempFolder.h"

namespace content_test {
namespace {

using engine::Content;
using engine::GameObject;
using engine::ObjectTemplate;
using nlohmann::json;

class ContentTemplate : public ContentFixture {
protected:
    // The reference outlives the local result because Content keeps the parsed template and gives
    // out the same one for the same address.
    const ObjectTemplate& Load(const char* address) {
        auto t = Content::LoadTemplate(address);
        EXPECT_TRUE(t.ok()) << t.error();
        return *t.value();
    }
    GameObject& Make(const char* address, GameObject* parent = nullptr) {
        auto made = engine::Instantiate(Load(address), parent);
        EXPECT_TRUE(made.ok()) << made.error();
        return *made.value();
    }

    engine::Engine engine_;
};

// Looks at the prototype itself, so these values come from parsing alone, with no instance made.
TEST_F(ContentTemplate, ReadsObjectKeys) {
    const GameObject& crate = Load("templates/Crate").prototype();
    EXPECT_EQ(crate.name(), "Crate");
    EXPECT_EQ(crate.tag(), "Pushable");
    EXPECT_EQ(crate.layer(), 3);
    EXPECT_EQ(crate.transform().localPosition(), engine::Vec3(0, 0, 2));
    ASSERT_EQ(crate.childCount(), 1u);
    EXPECT_EQ(crate.child(0)->transform().localPosition(), engine::Vec3(0, 1, 0));
    ASSERT_EQ(crate.child(0)->components().size(), 2u);
    EXPECT_EQ(crate.child(0)->GetComponent<Marker>()->id, 1);
}

TEST_F(ContentTemplate, RefsPointInsideEachInstanceAndMayPointForward) {
    GameObject& player = Make("templates/Player");
    GameObject* animation = player.Find("Animation");
    GameObject* head = player.Find("Animation/Head");
    ASSERT_TRUE(animation && head);
    auto* probe = player.GetComponent<Probe>();
    ASSERT_NE(probe, nullptr);
    // Each field takes another kind of ref: an object, its transform, a component of a derived
    // type, a component that is not a Probe, then refs inside a nested struct and inside a list
    // element.
    EXPECT_EQ(probe->target.Get(), animation);
    EXPECT_EQ(probe->anchor.Get(), &head->transform());
    EXPECT_EQ(probe->peer.Get(), animation->GetComponent<DerivedProbe>());
    EXPECT_EQ(probe->any.Get(), head->GetComponent<Marker>());
    EXPECT_EQ(probe->skills.buddy.Get(), &player);
    EXPECT_EQ(probe->skills.jump, 2.5f);
    ASSERT_EQ(probe->team.size(), 1u);
    EXPECT_EQ(probe->team[0].buddy.Get(), animation);

    std::vector<Probe*> animationProbes;
    animation->GetComponents(animationProbes);
    ASSERT_EQ(animationProbes.size(), 2u);
    EXPECT_EQ(animationProbes[0]->target.Get(), head);
    auto* derived = animation->GetComponent<DerivedProbe>();
    EXPECT_EQ(derived->speed, 4);
    EXPECT_EQ(derived->extra, 7);
    EXPECT_EQ(derived->peer.Get(), head->GetComponent<Probe>());

    // Asset and template fields go through the Content cache, so they reach the very objects a
    // direct load returns, not private copies.
    EXPECT_EQ(probe->tuning.Get(), Content::LoadAsset<Tuning>("settings/tuning").value());
    EXPECT_EQ(probe->spawn.address(), "templates/Crate");
    EXPECT_EQ(probe->spawn.Get().value(), &Load("templates/Crate"));

    // With two instances side by side, the second one's ref must land in its own Animation, not in
    // the first instance or the prototype.
    GameObject& second = Make("templates/Player");
    EXPECT_EQ(second.GetComponent<Probe>()->target.Get(), second.Find("Animation"));
}

TEST_F(ContentTemplate, OnCreateSeesFieldsAndRefsSet) {
    GameObject& player = Make("templates/Player");
    auto* reader = player.GetComponent<RefReader>();
    ASSERT_NE(reader, nullptr);
    // RefReader stored both values while it was being created, by following its refs. Were refs
    // filled in after OnCreate, it would have had nothing to follow.
    EXPECT_EQ(reader->seenSibling, "Head");
    EXPECT_EQ(reader->seenMarker, 42);
    EXPECT_EQ(reader->Type(), engine::ComponentRegistry::Get().Find("RefReader"));
    EXPECT_EQ(player.scene(), &engine_.activeScene());
    EXPECT_TRUE(player.activeInHierarchy());
}

TEST_F(ContentTemplate, NestedInstancesTakeOverrides) {
    GameObject& room = Make("templates/Room");
    // Room holds two crates from one template. Crate 2 carries the overrides, so the plain one
    // shows what the template gives.
    GameObject* changed = room.Find("Crate 2");
    GameObject* plain = room.Find("Crate");
    GameObject* exit = room.Find("Exit");
    ASSERT_TRUE(changed && plain && exit);

    EXPECT_EQ(changed->transform().localPosition(), engine::Vec3(3, 0, 2));
    EXPECT_EQ(changed->GetComponent<Probe>()->speed, 7);
    // The ref reaches Exit, which lies outside the crate, so an override's path is looked up in
    // the room and not in the nested template.
    EXPECT_EQ(changed->GetComponent<Probe>()->target.Get(), exit);
    EXPECT_EQ(changed->Find("Lid")->GetComponent<Marker>()->id, 9);
    // The marker ref leads to this crate's own Lid, not to that of the other crate, and so to the
    // Marker with id 9.
    EXPECT_EQ(changed->GetComponent<Probe>()->marker.Get(), changed->Find("Lid")->GetComponent<Marker>());
    EXPECT_EQ(room.GetComponent<Probe>()->target.Get(), changed->Find("Lid"));

    EXPECT_EQ(plain->GetComponent<Probe>()->speed, 1);
    EXPECT_EQ(plain->GetComponent<Probe>()->target.Get(), plain->Find("Lid"));
    EXPECT_EQ(plain->Find("Lid")->GetComponent<Marker>()->id, 1);

    // A crate made after the room shows that the overrides did not leak into the shared template:
    // speed and id are still 1, not 7 and 9.
    GameObject& crate = Make("templates/Crate");
    EXPECT_EQ(crate.GetComponent<Probe>()->speed, 1);
    EXPECT_EQ(crate.Find("Lid")->GetComponent<Marker>()->id, 1);
}

TEST_F(ContentTemplate, InstantiateTakesOverridesAndPlaces) {
    // Outer keys choose the object, the next level the component, the innermost the field. One
    // entry changes the Lid child, the other the root, where the ref "." means the root itself.
    json overrides = json::parse(
        R"({"Lid": {"Marker": {"id": 77}}, "": {"Probe": {"label": "x", "target": {"ref": "."}}}})");
    auto made = engine::Instantiate(Load("templates/Crate"), nullptr, &overrides);
    ASSERT_TRUE(made.ok()) << made.error();
    EXPECT_EQ(made.value()->Find("Lid")->GetComponent<Marker>()->id, 77);
    EXPECT_EQ(made.value()->GetComponent<Probe>()->label, "x");
    EXPECT_EQ(made.value()->GetComponent<Probe>()->target.Get(), made.value());

    GameObject& parent = GameObject::CreateIn("Holder");
    parent.transform().SetLocalPosition(engine::Vec2(10, 0));
    // The position is in world space: under a parent at x = 10, x = 12 must stay 12, where a local
    // reading would give 22. The z of 2 comes from the template, as Vec2 carries none.
    auto placed = engine::Instantiate(Load("templates/Crate"), engine::Vec2(12, 1), 30.0f, &parent);
    ASSERT_TRUE(placed.ok()) << placed.error();
    EXPECT_EQ(placed.value()->parent(), &parent);
    EXPECT_EQ(placed.value()->transform().position(), engine::Vec3(12, 1, 2));
    EXPECT_FLOAT_EQ(placed.value()->transform().rotation(), 30.0f);
}

TEST_F(ContentTemplate, BadRuntimeOverridesAttachNothing) {
    // Counted before the failures and compared at the end: a refused Instantiate must not leave a
    // half-built root in the scene.
    size_t roots = engine_.activeScene().roots().size();
    const std::pair<const char*, const char*> cases[] = {
        {R"({"": {"Probe": {"speeed": 1}}})",
         "overrides for content/templates/Crate.json: object \"Crate\", component \"Probe\", field "
         "\"speeed\": "
         "Probe has no such field"},
        {R"({"Lid": {"Probe": {"target": {"ref": "Nowhere"}}}})",
         "field \"target\": no object at path \"Nowhere\""},
        {R"({"Nope": {"Probe": {}}})",
         "object \"Crate/Nope\": the overrides name an object the template does not have"},
        {R"({"": {"Marker": {}}})", "component \"Marker\": the object has no such component to override"},
        {R"({"": {"Ghost": {}}})", "component \"Ghost\": unknown component type"},
        {R"([1])", "expected overrides as"},
    };
    for (auto& [text, error] : cases) {
        json overrides = json::parse(text);
        auto made = engine::Instantiate(Load("templates/Crate"), nullptr, &overrides);
        ASSERT_FALSE(made.ok()) << text;
        EXPECT_NE(made.error().find(error), std::string::npos) << made.error();
    }
    EXPECT_EQ(engine_.activeScene().roots().size(), roots);
}

TEST_F(ContentTemplate, TemplatesMayReferToThemselves) {
    const ObjectTemplate& spawner = Load("templates/Spawner");
    // A field may name its own template because it holds an address that Get() looks up. A child
    // that is an instance of its own template would nest without end, and that is refused (the
    // Loop case below).
    const auto& spawn = spawner.prototype().GetComponent<Probe>()->spawn;
    ASSERT_TRUE(spawn.Get().ok()) << spawn.Get().error();
    EXPECT_EQ(spawn.Get().value(), &spawner);
    auto child = engine::Instantiate(spawn);
    ASSERT_TRUE(child.ok()) << child.error();
    EXPECT_EQ(child.value()->GetComponent<Probe>()->speed, 5);
}

// The error is a fragment to find in the full message; the file name in front is checked
// separately, since it changes with the temporary folder.
struct BadTemplate {
    const char* json;
    const char* error;
};

class ContentTemplateErrors : public ContentFixture {
protected:
    void SetUp() override {
        ContentFixture::SetUp();
        std::filesystem::create_directories(root_ / "templates");
        std::filesystem::create_directories(root_ / "settings");
        // Good and Loop are partners for the nested cases: Good can be used as a child, Loop has
        // itself as a child.
        korvex::test::WriteFile(root_ / "templates" / "Good.json", R"({"object": {"name": "Good"}})");
        korvex::test::WriteFile(
            root_ / "templates" / "Loop.json",
            R"({"object": {"name": "Loop", "children": [{"template": "templates/Loop"}]}})");
        Content::SetRoot(root_.path());
        // Messages name files from the root folder's own name on, and the temporary folder's name
        // is only known at run time.
        display_ = root_.path().filename().string() + "/templates/Bad.json";
    }
    korvex::test::TempFolder root_;
    std::string display_;
};

TEST_F(ContentTemplateErrors, NameFileObjectComponentAndField) {
    // An object is named by its path from the root, as in Player/Animation. A child lacking a name
    // is given by index, children[0]; a child made from a template goes by the template's name,
    // Box/Good. Layer 32 is the first number past the range, and column 27 is the brace after the
    // trailing comma.
    const BadTemplate cases[] = {
        {R"({"object": {"name": "Box", "components": [{"type": "Nope"}]}})",
         R"(: object "Box", component "Nope": unknown component type)"},
        {R"({"object": {"name": "Box", "components": [{"type": "Probe", "speeed": 1}]}})",
         R"(: object "Box", component "Probe", field "speeed": Probe has no such field)"},
        {R"({"object": {"name": "Box", "components": [{"type": "Probe", "speed": "fast"}]}})",
         R"(: object "Box", component "Probe", field "speed": expected a number, got "fast")"},
        {R"({"object": {"name": "Player", "children": [{"name": "Animation",
             "components": [{"type": "Probe", "target": {"ref": "Nope"}}]}]}})",
         R"(: object "Player/Animation", component "Probe", field "target": no object at path "Nope")"},
        {R"({"object": {"name": "Box", "components": [{"type": "Probe", "marker": {"ref": "."}}]}})",
         R"(: object "Box", component "Probe", field "marker": object "." has no Marker component)"},
        {R"({"object": {"name": "Box", "components": [{"type": "Probe", "peer": {"ref": ".", "component": "Marker"}}]}})",
         R"(field "peer": object "." has no Marker component)"},
        {R"({"object": {"name": "Box", "components": [{"type": "Marker"}, {"type": "Probe", "peer": {"ref": ".", "component": "Marker"}}]}})",
         R"(field "peer": object "." has a Marker that is not a Probe)"},
        {R"({"object": {"name": "Box", "components": [{"type": "Probe", "tuning": {"asset": "settings/missing"}}]}})",
         R"(: object "Box", component "Probe", field "tuning": no content at address "settings/missing")"},
        {R"({"object": {"name": "Box", "components": [{"type": "Shape"}]}})",
         R"(component "Shape": the component type is abstract and cannot be created)"},
        {R"({"object": {"name": "Box", "components": [{"speed": 1}]}})",
         R"(: object "Box", field "components[0]": a component needs a "type" string)"},
        {R"({"object": {"name": "Box", "colour": 1}})", R"(: object "Box": unknown key "colour")"},
        {R"({"object": {"name": "Box", "children": [{"tag": "x"}]}})",
         R"(: object "Box/children[0]": an object needs a "name" string)"},
        {R"({"object": {"name": "Box", "layer": "Nope"}})",
         R"(: object "Box", field "layer": unknown layer "Nope")"},
        {R"({"object": {"name": "Box", "layer": 32}})", R"(field "layer": layer 32 is out of range (0..31))"},
        {R"({"object": {"name": "Box", "position": [1]}})",
         R"(field "position": expected [x, y, z] or [x, y])"},
        {R"({"object": {"name": "Box", "active": "yes"}})", R"(field "active": expected true or false)"},
        {R"({"object": {"name": "Box", "children": [{"template": "templates/Missing"}]}})",
         R"(: object "Box/children[0]": template "templates/Missing": no content at address "templates/Missing")"},
        {R"({"object": {"name": "Box", "children": [{"template": "templates/Good", "components": []}]}})",
         R"(: object "Box/Good": unknown key "components")"},
        {R"({"object": {"name": "Box", "children": [{"template": "templates/Good", "overrides": {"Lid": {}}}]}})",
         R"(: object "Box/Good/Lid": the overrides name an object the template does not have)"},
        {R"({"object": {"name": "Box", "children": [{"template": "templates/Loop"}]}})",
         "templates/Loop.json: the template contains an instance of itself"},
        {R"({"object": {"name": "Box"}, "extra": 1})", R"(: unknown key "extra")"},
        {R"({"name": "Box"})", R"(: expected a template as {"object": {...}})"},
        {R"({"object": {"name": "Box",})", ": not valid JSON: parse error at line 1, column 27"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        korvex::test::WriteFile(root_ / "templates" / "Bad.json", c.json);
        // Drops what Content holds from the previous Bad.json, so each case reads the text just
        // written.
        Content::SetRoot(root_.path());
        auto t = Content::LoadTemplate("templates/Bad");
        ASSERT_FALSE(t.ok());
        EXPECT_NE(t.error().find(c.error), std::string::npos) << t.error();
        // The message has to begin with Bad.json even where the trouble sits in Loop.json, so it
        // tells which file was asked for.
        EXPECT_EQ(t.error().rfind(display_, 0), 0u) << t.error();
    }
}

TEST_F(ContentTemplateErrors, LayerNamesNeedALookup) {
    // The lookup is static state of Content, so it is cleared before the load. No new SetRoot is
    // needed, as this test has not read Bad.json yet.
    Content::SetLayerLookup(nullptr);
    korvex::test::WriteFile(root_ / "templates" / "Bad.json",
                            R"({"object": {"name": "Box", "layer": "Scenario"}})");
    auto t = Content::LoadTemplate("templates/Bad");
    ASSERT_FALSE(t.ok());
    EXPECT_EQ(t.error(), display_ +
                             R"(: object "Box", field "layer": layer "Scenario" is given by name, but no )"
                             "layer names are known");
}

}  // namespace
}  // namespace content_test
