#pragma once

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/render/Drawer.h"
#include "engine/sprites/DrawerLink.h"

namespace korvex {

/// Draws the course's solid shapes that nothing else draws (ground loops, blocks, walls, zip
/// lines), its hazard areas and the finish line, straight from their colliders, so a course laid
/// out only as physics reads at a glance. Map data (the interface layer) and every other trigger
/// stay invisible; a collider whose object or child draws itself is left to that drawing.
class CourseView : public engine::Component, public engine::Drawer {
public:
    static engine::Ref<CourseView>& ST();

    engine::Color groundColor{0.33f, 0.47f, 0.31f, 1};
    engine::Color edgeColor{0.2f, 0.3f, 0.19f, 1};
    engine::Color wallColor{0.6f, 0.38f, 0.29f, 1};
    engine::Color magnetColor{0.45f, 0.5f, 0.62f, 1};
    engine::Color hazardColor{0.86f, 0.2f, 0.18f, 0.9f};
    engine::Color lineColor{0.16f, 0.16f, 0.18f, 1};
    /// Width of outlines and of open edges, in world units.
    float edgeWidth = 0.12f;
    ENGINE_FIELDS(CourseView, groundColor, edgeColor, wallColor, magnetColor, hazardColor, lineColor,
                  edgeWidth)

    void Draw(engine::DrawList& list, const engine::View& view) override;

protected:
    void OnCreate() override { ST() = RefTo<CourseView>(); }
    void OnEnable() override { link_.Connect(); }
    void OnDisable() override { link_.Disconnect(); }
    void OnLateFrame() override { link_.Connect(); }
    void OnDestroy() override {
        if (ST().Get() == this) ST() = {};
    }

private:
    engine::DrawerLink link_{*this};

private:
    // Kept per engine (engine::EngineState): two races never share it.
    struct Statics;
};

}  // namespace korvex
