#pragma once

#include <string>

#include "engine/anim/Animator.h"
#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/sprites/ShapeRenderer.h"
#include "engine/sprites/SpriteRenderer.h"

namespace korvex {

/// The visible hook ring a hook point hangs from; its animator shows whether a runner could
/// throw at it and whether a rope holds it.
class HookBase : public engine::Component {
public:
    engine::Ref<engine::Animator> myAnim;
    /// The ring's look, filled in by the animator's "glow" curve when it has one.
    engine::Ref<engine::ShapeRenderer> ring;
    ENGINE_FIELDS(HookBase, ring)

    void SetInRange(bool range);
    void SetHooked(bool hooked);

protected:
    void OnCreate() override;
    void OnLateFrame() override;
};

/// What the entry sector is drawn with: this point's own copy, so points never share a look.
struct HookSectorMaterial {
    /// The two arc bounds, the one the shorter arc starts from first.
    engine::Vec2 _EnterAngle{};
    float _AngleBetween = 0;
    std::string _HexTex;
    float _LongFade = 0, _LongDist = 0, _EdgeFade = 0, _EdgeDist = 0, _HueFade = 0, _HueDist = 0,
          _HueAmount = 0;
};

/// An anchor the runner can throw its rope at, from inside an entry sector (a distance and an
/// arc of directions seen from the point) while facing the point's way.
///
/// Angles are degrees counter-clockwise from +x. The entry arc runs counter-clockwise from
/// `enterAngleRef` over `enterAngleRange` degrees: the shorter arc between the two bounds of
/// `enterAngle`; which bound comes first decides the facing a runner needs.
class HookPoint : public engine::Component {
public:
    /// Seen from the point, past this angle a swinging runner lets go.
    float exitAngle = 0;
    float enterDistance = 6;
    /// Computed when created: +1 or -1, the way a runner must face.
    float facingSign = 1;
    engine::Vec2 enterAngle{200, 340};
    /// x: shortest rope length; y: length above which the rope reels in.
    engine::Vec2 exitDistance{2, 5};
    bool checkBothWays = false;
    /// Draws the entry sector; scaled to the sector's diameter.
    engine::Ref<engine::ShapeRenderer> squareShaderRenderer;
    std::string hexTex;
    float longFade = 0, longDist = 0, edgeFade = 0, edgeDist = 0, hueFade = 0, hueDist = 0, hueAmount = 0;
    ENGINE_FIELDS(HookPoint, exitAngle, enterDistance, facingSign, enterAngle, exitDistance, checkBothWays,
                  squareShaderRenderer, hexTex, longFade, longDist, edgeFade, edgeDist, hueFade, hueDist,
                  hueAmount)

    float enterDistSqr = 0;
    float enterAngleRef = 0;
    float enterAngleRange = 0;
    float exitAngleDelta = 0;
    engine::Ref<HookBase> myBase;
    bool isRegistered = false;
    HookSectorMaterial matcopy;

    /// The entry sector test: within enterDistance (inclusive) and inside the arc, which holds
    /// its start angle and not its end angle.
    bool IsPointInside(engine::Vec2 pos) const;
    /// Whether a runner swinging at `pos` has passed the exit angle.
    bool ShouldExit(engine::Vec2 pos) const;
    void SetInRange(bool range);
    void SetHooked(bool hooked);
    /// Refreshes the sector's look from the fields.
    void UpdateShader();
    /// The set-up of creation, from the designer fields (tests call it after changing them).
    void Setup();

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;

private:
    float ExitT(float angle) const;
};

/// Set-up of a tiled hook surface: the tiling, not the scaling, fills its length. Removes itself.
class Hookable : public engine::Component {
public:
    std::string tiledSprite;
    ENGINE_FIELDS(Hookable, tiledSprite)

protected:
    void OnCreate() override;
};

}  // namespace korvex
