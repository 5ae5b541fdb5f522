#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/figure/StickPose.h"
#include "engine/figure/StickSkeleton.h"
#include "engine/render/Drawer.h"
#include "engine/sprites/DrawerLink.h"
#include "engine/sprites/SpriteLibrary.h"

namespace engine {

class SpriteResolver;

/// The runner's drawn body: a procedural stick figure (head disc, spine, arms with elbows and
/// hands, legs with knees and feet) in round-capped lines, put on the object that has the Animator
/// (the runner's "Animation"). Each frame it is posed from the animator: every layer's current
/// state (and the state it cross-fades from) picks a pose track by name in `poses`, keyed over
/// the state's normalized time; a higher layer lays its track over the ones below; while the
/// animator bool "Hook" is true the set's hook track reaches one arm up and forward.
///
/// Feet are at the object's origin and the figure faces +x; a negative x scale mirrors it and the
/// object's rotation tilts it. Dressing: a SpriteResolver on this object or a child with category
/// "Hat" dresses the head, any other category the spine (the runner's head and body selectors);
/// without one, `hatSkin` / `bodySkin` pick from the library. A skin the library lacks shows the
/// category's fallback look with one warning.
class StickFigure final : public Component, public Drawer {
public:
    /// The runner's colour: limbs, spine and head, and hats whose shapes are tinted.
    Color characterColor{0.13f, 0.13f, 0.16f, 1};
    /// Added to every colour scaled by its alpha (hit and invincibility flashes); black adds nothing.
    Color flashColor{0, 0, 0, 0};
    /// Opacity of the whole figure (ghosts are translucent).
    float alpha = 1;
    /// Head skin, by label ("normal") or item id ("stickman_head"), when no "Hat" resolver is here.
    std::string hatSkin = "stickman_head";
    /// Body skin, looked up in category "Body", when no other resolver is here.
    std::string bodySkin = "stickman_body";
    /// Library for `hatSkin` and `bodySkin`; empty: the nearest SpriteLibraryHolder, else
    /// kDefaultSpriteLibrary.
    std::string library;
    /// Address of the StickPoseSet.
    std::string poses = "anim/stickman_poses";
    /// Width of limbs and spine at scale 1.
    float lineWidth = 0.11f;
    /// The dot that shows which way the head looks; alpha 0 leaves it out.
    Color eyeColor{0.95f, 0.95f, 0.95f, 1};
    int sortingLayer = 0;
    int sortingOrder = 0;
    ENGINE_FIELDS(StickFigure, characterColor, flashColor, alpha, hatSkin, bodySkin, library, poses,
                  lineWidth, eyeColor, sortingLayer, sortingOrder)

    /// Bone lengths; code may change them (a child-sized figure).
    StickProportions proportions;

    /// The pose the animator asks for now (the standing pose without an animator or poses).
    StickPose CurrentPose();
    /// The current pose's joints in the world.
    StickSkeleton Skeleton();

    void Draw(DrawList& list, const View& view) override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnLateFrame() override;

private:
    struct Dress {
        const VectorLook* hat = nullptr;
        std::vector<const VectorLook*> body;
    };

    const StickPoseSet* PoseSet();
    const SpriteLibrary* Library();
    std::string LibraryAddress() const;
    const VectorLook* FromField(std::string_view category, const std::string& skin);
    void CollectDress(Dress& dress);
    StickChannels LayerPose(const StickPoseSet& set, const StickChannels& below, std::string_view state,
                            float normalizedTime, bool loop, float speed) const;
    void WarnOnce(const std::string& key, const std::string& what);

    DrawerLink link_{*this};
    SpriteLibrarySlot librarySlot_;
    std::string posesTried_;
    const StickPoseSet* poseSet_ = nullptr;
    bool posesLoaded_ = false;
    float hookWeight_ = 0;
    std::vector<SpriteResolver*> resolvers_;
    Dress dress_;
    std::set<std::string, std::less<>> warned_;
};

}  // namespace engine
