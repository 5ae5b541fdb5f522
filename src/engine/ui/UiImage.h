#pragma once

#include <string>

#include "engine/content/Fields.h"
#include "engine/render/Rect.h"
#include "engine/render/RenderHandles.h"
#include "engine/ui/SpriteSheet.h"
#include "engine/ui/Widget.h"

namespace engine {

/// How much of an image shows: all of it, or a part growing with fillAmount (charge bars,
/// progress strips, the stick's fill).
ENGINE_ENUM(FillMethod, None, Horizontal, Vertical, Radial360)

/// Where a fill starts: the edge it grows from (Horizontal: Left/Right; Vertical: Bottom/Top),
/// or for Radial360 the direction its sweep starts in.
ENGINE_ENUM(FillOrigin, Left, Right, Bottom, Top)

/// A picture or a plain coloured box filling its object's box. The picture is, first found:
/// a texture set in code, a sheet cell, or an image file by address. Named UiImage because
/// engine::Image is a pixel buffer.
class UiImage : public Widget {
public:
    /// An image file by content address ("images/icons/coin.png"); empty with no other
    /// picture draws a plain box of `color`.
    std::string sprite;
    /// A cell of a sprite sheet instead: `sheetIndex` >= 0.
    AssetRef<SpriteSheet> sheet;
    int sheetIndex = -1;
    /// Keep the picture's proportions, centred in the box, instead of stretching it.
    bool preserveAspect = false;
    FillMethod fillMethod = FillMethod::None;
    FillOrigin fillOrigin = FillOrigin::Left;
    /// 0..1 of the picture shown by the fill.
    float fillAmount = 1;
    /// Radial fills sweep clockwise on the screen, else counter-clockwise.
    bool clockwise = true;
    /// Rounds the corners of a plain box (no picture), canvas units.
    float cornerRadius = 0;
    ENGINE_FIELDS(UiImage, sprite, sheet, sheetIndex, preserveAspect, fillMethod, fillOrigin, fillAmount,
                  clockwise, cornerRadius)

    /// Shows a texture made or loaded in code; an empty `source` shows all of it. Wins over the
    /// fields until ClearTexture.
    void SetTexture(TextureHandle texture, Rect source = {});
    void ClearTexture() { texture_ = {}; }
    /// Shows cell `index` of `sheet` (the sheet must outlive the image).
    void SetSheetCell(const SpriteSheet* sheetToUse, int index);

    void Draw(const WidgetDrawContext& context) override;

private:
    TextureHandle texture_;
    Rect source_;
};

}  // namespace engine
