/*
 * Checks that registering the interface components makes them usable from content, first by
 * looking up names, bases and fields in a fresh registry, then by building a whole popup from
 * JSON. The popup goes from parsed entry to object tree, has its references resolved, joins the
 * scene, is laid out in a frame and takes a tap, so one test ties loading, layout and input
 * together.
 */
#include "engine/ui/UiRegistration.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/content/ComponentRegistry.h"
#include "engine/content/ObjectBuilder.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiTestSupport.h"

namespace {

TEST(UiRegistration, EveryComponentIsNamedWithItsBase) {
    engine::ComponentRegistry registry;
    engine::RegisterUiComponents(registry);
    const std::pair<const char*, const char*> types[] = {
        {"Canvas", nullptr},
        {"RectNode", nullptr},
        {"CanvasGroup", nullptr},
        {"UiImage", "Widget"},
        {"Label", "Widget"},
        {"Button", "Control"},
        {"Toggle", "Control"},
        {"Slider", "Control"},
        {"TextInput", "Control"},
        {"ScrollView", nullptr},
        {"HorizontalLayout", "LinearLayout"},
        {"VerticalLayout", "LinearLayout"},
        {"GridLayout", "LayoutGroup"},
    };
    for (auto [name, base] : types) {
        // The assertion below ends the test at the first missing name, because the lines after it
        // dereference the type. A null base only means that no base is checked.
        const engine::ComponentType* type = registry.Find(name);
        ASSERT_TRUE(type) << name;
        EXPECT_TRUE(type->create) << name << " can be made from content";
        if (base) {
            EXPECT_TRUE(engine::ComponentRegistry::IsA(type, registry.Find(base))) << name;
        }
    }
    EXPECT_TRUE(registry.Find("Button")->FindField("interactable")) << "fields come down from the base";
    EXPECT_TRUE(registry.Find("VerticalLayout")->FindField("padding"));
}

class UiContentTest : public korvex::test::UiFixture {
protected:
    // The global registry outlives a single test, so the components are registered only when a
    // lookup of Canvas finds nothing yet.
    void SetUp() override {
        auto& global = engine::ComponentRegistry::Get();
        if (!global.Find("Canvas")) engine::RegisterUiComponents(global);
    }
};

TEST_F(UiContentTest, APopupBuiltFromContentIsLaidOutAndClicks) {
    const auto entry = nlohmann::json::parse(R"({
        "name": "Popup",
        "components": [ { "type": "Canvas", "order": 50 } ],
        "children": [
          { "name": "Panel",
            "components": [
              { "type": "RectNode", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-80, -40] },
              { "type": "UiImage", "color": "#202040", "fillMethod": "Horizontal", "fillOrigin": "Right" },
              { "type": "VerticalLayout", "spacing": 10, "childAlignment": "Top", "padding": { "top": 20 } } ],
            "children": [
              { "name": "Title",
                "components": [ { "type": "RectNode", "sizeDelta": [400, 60] },
                                { "type": "Label", "text": "<b>GRÁTIS!</b>", "alignment": "Center", "overflow": "Truncate" } ] },
              { "name": "Ok",
                "components": [ { "type": "RectNode", "sizeDelta": [200, 80] },
                                { "type": "UiImage" },
                                { "type": "Button", "clickTarget": { "ref": "Panel" }, "clickMethod": "Close",
                                  "pressedColor": [0.5, 0.5, 0.5, 1] } ] } ] } ]
    })");
    engine::detail::TreeBuilder builder("test popup");
    auto root = builder.Build(entry, "", "object");
    ASSERT_TRUE(root.ok()) << root.error();
    builder.AnchorAt(root.value().get());
    // The button's clickTarget names its own parent, so references are resolved in a second pass,
    // after the whole tree has been built and before it joins the scene.
    auto refs = builder.ResolveRefs();
    ASSERT_TRUE(refs.ok()) << refs.error();
    scene().AddRoot(root.value());

    engine::GameObject* ok = root.value()->Find("Panel/Ok");
    ASSERT_TRUE(ok);
    auto* button = ok->GetComponent<engine::Button>();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->clickTarget.Get(), root.value()->Find("Panel"));
    EXPECT_EQ(button->clickMethod, "Close");
    EXPECT_EQ(button->pressedColor, (engine::Color{0.5f, 0.5f, 0.5f, 1}));
    EXPECT_EQ(root.value()->Find("Panel")->GetComponent<engine::UiImage>()->fillOrigin,
              engine::FillOrigin::Right);
    EXPECT_EQ(root.value()->Find("Panel/Title")->GetComponent<engine::Label>()->overflow,
              engine::TextOverflow::Truncate);

    int clicks = 0;
    button->onClick.push_back([&] { ++clicks; });
    // Going down from the panel's top at 700, the title takes 680 to 620, the spacing ends at 610
    // and the button reaches 530. Across, its width of 200 is centred on 640 and starts at 540.
    Frame();
    // Panel: x 40..1240, y 20..700. Title 20 below its top, the button 10 below the title.
    EXPECT_TRUE(
        korvex::test::RectNear(ok->GetComponent<engine::RectNode>()->GetWorldRect(), {540, 530, 200, 80}));
    // This is the button's centre, window point (640, 150). Tap runs one frame for the press and
    // one for the release, so the click has arrived when the count is read.
    Tap(Screen({640, 570}));
    EXPECT_EQ(clicks, 1);
}

}  // namespace
