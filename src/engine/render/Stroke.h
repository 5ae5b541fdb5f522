#pragma once

namespace engine {

/// How two segments of a thick polyline meet.
enum class LineJoin {
    /// Sharp corner; falls back to Bevel past Stroke::miterLimit so spikes stay bounded.
    Miter,
    /// Corner cut straight across.
    Bevel,
    /// Corner rounded with the half width as radius (limbs of the stick figure).
    Round,
};

/// How an open polyline ends.
enum class LineCap {
    /// Flat at the end point.
    Butt,
    /// Flat, half a width past the end point.
    Square,
    /// Half disc around the end point.
    Round,
};

/// The look of a thick line.
struct Stroke {
    /// Full width, in the units of the points it strokes.
    float width = 1;
    LineJoin join = LineJoin::Miter;
    LineCap cap = LineCap::Butt;
    /// Connects the last point back to the first (caps are then ignored).
    bool closed = false;
    /// Longest miter as a multiple of the half width before a corner is bevelled.
    float miterLimit = 4;
};

}  // namespace engine
