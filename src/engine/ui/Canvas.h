#pragma once

#include <cstdint>
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Drawer.h"
#include "engine/render/Rect.h"

namespace engine {

/// How canvas units become window pixels.
ENGINE_ENUM(CanvasScaling,
            /// One canvas unit is `pixelScale` pixels whatever the window.
            ConstantPixels,
            /// The canvas keeps the reference resolution's proportions of the window (see match).
            FitReference)

/// The root of an interface tree: its object and descendants (with RectNodes) are laid out on
/// it, drawn in window space over the world, and touched. Canvases stack by `order`, higher on
/// top (popups open theirs at 50 and 100); equal orders stack in the order they were enabled.
/// Canvas units have y up from the bottom-left of the window. A Canvas inside another canvas's
/// tree is a root of its own: the outer one neither draws nor touches its objects.
///
/// It draws when a RenderSystem is current and lays out and routes touches without one.
/// Touches are routed once per frame by UiInput, from the first canvas's OnFrame.
class Canvas final : public Component, public Drawer {
public:
    /// Stacking order; higher is drawn later and touched first.
    int order = 0;
    /// How canvas units become window pixels.
    CanvasScaling scaling = CanvasScaling::FitReference;
    /// The window size the interface is designed for.
    Vec2 referenceResolution{1280, 720};
    /// Under FitReference: 0 keeps the reference width across the window, 1 its height, between
    /// blends the two (geometrically), so wider phones neither crop nor shrink everything.
    float match = 0.5f;
    /// Pixels per canvas unit under ConstantPixels.
    float pixelScale = 1;
    /// Lays the tree out in a box of `followBoxSize` canvas units centred where the canvas's
    /// object is in the world, as last drawn: labels over moving things keep their on-screen size
    /// at any zoom. Off, the box is the whole window.
    bool followWorld = false;
    Vec2 followBoxSize{400, 60};
    ENGINE_FIELDS(Canvas, order, scaling, referenceResolution, match, pixelScale, followWorld, followBoxSize)

    Canvas() = default;
    ~Canvas() override;

    /// Window pixels per canvas unit.
    float ScaleFactor() const;
    /// The canvas's extent in canvas units (the window divided by ScaleFactor).
    Vec2 Size() const;
    /// The box the canvas object's children are laid out in: {0, 0, Size()}, or the box round
    /// the followed world point.
    Rect CanvasRect() const;

    /// Window pixels (y down) to canvas units (y up), and back.
    Vec2 ScreenToCanvas(Vec2 screen) const;
    Vec2 CanvasToScreen(Vec2 canvas) const;
    Rect CanvasToScreen(const Rect& canvas) const;

    /// Lets every layout group of the tree place its children, parents first. Runs each frame
    /// before touches and drawing; call it after building a tree to read final rects at once.
    void UpdateLayout();

    /// Enabled canvases from the bottom up.
    static std::vector<Canvas*> Sorted();
    /// The window size: the current RenderSystem's frame, or the size set below without one.
    static PixelSize ScreenSize();
    /// The window size assumed while no renderer exists (headless layout and input); 1280x720.
    static void SetScreenSizeWithoutRenderer(PixelSize size);

    /// Enabled this many canvases ago: breaks ties between equal orders.
    std::uint64_t stackSequence() const { return sequence_; }

    void Draw(DrawList& list, const View& view) override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnFrame() override;

private:
    std::uint64_t sequence_ = 0;
    bool registered_ = false;
    // Where the followed world point was on the last drawn frame, in canvas units.
    Vec2 followAt_;
};

}  // namespace engine
