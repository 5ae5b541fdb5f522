/*
 * Checks the mapping between world units and screen pixels against hand-worked points. A View
 * holds a centre, half the visible world height and a viewport in pixels. The scale comes from the
 * height alone, and the visible width follows from the viewport's shape. World y grows upwards,
 * screen y downwards.
 */
#include "engine/render/View.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using engine::Rect;
using engine::Vec2;
using engine::View;

struct MappingCase {
    std::string name;
    View view;
    Vec2 world;
    Vec2 screen;
};

TEST(RenderViewTest, WorldToScreenTable) {
    // 200x100 pixels showing 10 world units of height: 10 pixels per unit, 20 units wide.
    const View base{{0, 0}, 5, {0, 0, 200, 100}};
    const View moved{{3, 2}, 5, {0, 0, 200, 100}};
    const View zoomed{{0, 0}, 2.5f, {0, 0, 200, 100}};
    const View offset{{0, 0}, 5, {50, 20, 200, 100}};
    const View tall{{0, 0}, 5, {0, 0, 100, 200}};
    // Screen is the viewport's middle plus the offset from the centre times the scale, with y
    // negated. For the moved camera the origin is 3 left of and 2 below the centre: 100 - 30 = 70
    // and 50 + 20 = 70. The portrait view has 200 / 10 = 20 pixels per unit.
    const MappingCase cases[] = {
        {"centre", base, {0, 0}, {100, 50}},
        {"right", base, {1, 0}, {110, 50}},
        {"up goes up the screen", base, {0, 1}, {100, 40}},
        {"bottom-left corner", base, {-10, -5}, {0, 100}},
        {"top-right corner", base, {10, 5}, {200, 0}},
        {"camera moved", moved, {3, 2}, {100, 50}},
        {"camera moved, origin", moved, {0, 0}, {70, 70}},
        {"zoomed in", zoomed, {1, 1}, {120, 30}},
        {"viewport offset", offset, {0, 0}, {150, 70}},
        {"portrait keeps square pixels", tall, {2.5f, 5}, {100, 0}},
    };
    for (const auto& c : cases) {
        Vec2 s = c.view.WorldToScreen(c.world);
        EXPECT_NEAR(s.x, c.screen.x, 1e-3f) << c.name;
        EXPECT_NEAR(s.y, c.screen.y, 1e-3f) << c.name;
        // Reading each row backwards as well keeps the two mappings inverse to each other.
        Vec2 back = c.view.ScreenToWorld(c.screen);
        EXPECT_NEAR(back.x, c.world.x, 1e-3f) << c.name;
        EXPECT_NEAR(back.y, c.world.y, 1e-3f) << c.name;
    }
}

TEST(RenderViewTest, ScaleAndVisibleWorldFollowTheAspect) {
    const View wide{{1, 2}, 5, {0, 0, 1280, 720}};
    EXPECT_FLOAT_EQ(wide.PixelsPerUnit(), 72);
    EXPECT_NEAR(wide.HalfWidth(), 5 * 16.0f / 9.0f, 1e-4f);
    // The rectangle's min() is its lowest world corner, y 2 - 5 = -3, so it lands at the bottom of
    // the screen, y 720.
    const Rect visible = wide.VisibleWorld();
    EXPECT_NEAR(visible.x, 1 - wide.HalfWidth(), 1e-4f);
    EXPECT_FLOAT_EQ(visible.y, -3);
    EXPECT_FLOAT_EQ(visible.height, 10);
    const Vec2 corner = wide.WorldToScreen(visible.min());
    EXPECT_NEAR(corner.x, 0, 1e-3f);
    EXPECT_NEAR(corner.y, 720, 1e-3f);
}

TEST(RenderViewTest, DegenerateViewsDoNotDivideByZero) {
    const View flat{{4, 4}, 0, {0, 0, 100, 100}};
    EXPECT_EQ(flat.PixelsPerUnit(), 0);
    // With a scale of 0, a screen point maps to the view's centre.
    EXPECT_EQ(flat.ScreenToWorld({10, 10}), (Vec2{4, 4}));
    const View empty{{0, 0}, 5, {0, 0, 0, 0}};
    EXPECT_EQ(empty.HalfWidth(), 0);
}

}  // namespace
