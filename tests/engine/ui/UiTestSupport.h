#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/input/InputTestFixture.h"
#include "engine/render/Rect.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectNode.h"
#include "engine/ui/UiAssets.h"
#include "engine/ui/UiInput.h"

namespace engine {
inline void PrintTo(const Rect& r, std::ostream* os) {
    *os << '{' << r.x << ", " << r.y << ", " << r.width << ", " << r.height << '}';
}
inline void PrintTo(const Vec2& v, std::ostream* os) {
    *os << '(' << v.x << ", " << v.y << ')';
}
}  // namespace engine

namespace korvex::test {

inline ::testing::AssertionResult RectNear(const engine::Rect& actual, const engine::Rect& expected,
                                           float tolerance = 0.01f) {
    const bool near = std::abs(actual.x - expected.x) <= tolerance &&
                      std::abs(actual.y - expected.y) <= tolerance &&
                      std::abs(actual.width - expected.width) <= tolerance &&
                      std::abs(actual.height - expected.height) <= tolerance;
    if (near) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got {" << actual.x << ", " << actual.y << ", " << actual.width << ", " << actual.height
           << "}, expected {" << expected.x << ", " << expected.y << ", " << expected.width << ", "
           << expected.height << "}";
}

/// An engine with input, no renderer, a 1280x720 window and the interface's router reset, so
/// canvas units are window pixels with y flipped: canvas (x, y) is window (x, 720 - y).
class UiFixture : public InputFixture {
protected:
    UiFixture() {
        engine::Canvas::SetScreenSizeWithoutRenderer({1280, 720});
        engine::UiInput::Reset();
        engine::UiInput::SetDragThreshold(10);
    }
    ~UiFixture() override {
        engine::UiInput::Reset();
        engine::UiAssets::Clear();
    }

    engine::Canvas& MakeCanvas(std::string name = "Canvas", int order = 0) {
        engine::GameObject& o = Spawn(std::move(name));
        auto* canvas = o.AddComponent<engine::Canvas>();
        canvas->order = order;
        return *canvas;
    }

    /// A box at `rect` in its parent's box (bottom-left anchored, y up).
    engine::RectNode& Box(std::string name, engine::GameObject& parent, engine::Rect rect) {
        engine::GameObject& o = Spawn(std::move(name), &parent);
        auto* node = o.AddComponent<engine::RectNode>();
        node->anchorMin = node->anchorMax = {0, 0};
        node->pivot = {0, 0};
        node->anchoredPosition = rect.min();
        node->sizeDelta = rect.size();
        return *node;
    }

    /// Window point (y down) of a canvas point, for a 1280x720 canvas at scale 1.
    static engine::Vec2 Screen(engine::Vec2 canvas) { return {canvas.x, 720 - canvas.y}; }

    void Press(engine::Vec2 screen, int id = 1) {
        engine::Input::BeginTouch(id, screen);
        Frame();
    }
    void MoveTo(engine::Vec2 screen, int id = 1) {
        engine::Input::MoveTouch(id, screen);
        Frame();
    }
    void Release(engine::Vec2 screen, int id = 1) {
        engine::Input::EndTouch(id, screen);
        Frame();
    }
    void Tap(engine::Vec2 screen, int id = 1) {
        Press(screen, id);
        Release(screen, id);
    }
    /// Presses at the first point, moves through the others a frame each, lifts at the last.
    void Drag(const std::vector<engine::Vec2>& path, int id = 1) {
        Press(path.front(), id);
        for (size_t i = 1; i < path.size(); ++i) MoveTo(path[i], id);
        Release(path.back(), id);
    }
};

}  // namespace korvex::test
