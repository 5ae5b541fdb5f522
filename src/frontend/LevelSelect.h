#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiImage.h"
#include "persistence/save/LevelData.h"
#include "ui/widgets/Carousel.h"

namespace korvex {
class KorvexSave;
class KorvexSettings;
class WorldSO;
}  // namespace korvex

namespace VelmorLib {

/// A picture and tint for an image: an empty sprite keeps the image's own picture (a sheet
/// cell, a plain box) and only tints it.
struct ImageLook {
    std::string sprite;
    engine::Color color{1, 1, 1, 1};
    ENGINE_FIELDS(ImageLook, sprite, color)

    void ApplyTo(engine::UiImage& image) const;
};

/// One numbered level button of a world's grid: lock state, finishing medal, three stars.
class LSLevel : public engine::Component {
public:
    /// Found on the child "Number" when unset.
    engine::Ref<engine::Label> myNumber;
    /// This object's image when unset.
    engine::Ref<engine::UiImage> myImage;
    engine::Ref<engine::UiImage> medal;
    /// Best finishing position 0..3.
    std::vector<ImageLook> medalSprites;
    std::vector<engine::Ref<engine::UiImage>> starImages;
    ImageLook levelOn;
    ImageLook levelOff;
    ImageLook starOn;
    ImageLook starOff;
    ENGINE_FIELDS(LSLevel, myNumber, myImage, medal, medalSprites, starImages, levelOn, levelOff, starOn,
                  starOff)
    ENGINE_METHODS(LSLevel, Clicked)

    std::function<void()> OnClicked;

    /// The best position a record stands for: its "Position" (default 10) clamped to 0..3; text
    /// that is no whole number counts as the default.
    static int MedalPosition(const Saving::LevelData& record);

    void SetLevel(int levelIndex, const Saving::LevelData& record);
    void Clicked();

protected:
    void OnCreate() override;
};

}  // namespace VelmorLib

namespace korvex {

/// One world card of the world page.
class WorldUI : public engine::Component {
public:
    engine::Ref<engine::UiImage> icon;
    engine::Ref<engine::UiImage> background;
    /// The world's name on the card, when the template has one.
    engine::Ref<engine::Label> title;
    ENGINE_FIELDS(WorldUI, icon, background, title)
    ENGINE_METHODS(WorldUI, IconClick)

    const WorldSO* world = nullptr;
    std::function<void()> OnIconClick;

    void IconClick();

protected:
    void OnFrame() override;

private:
    const WorldSO* shown_ = nullptr;
};

/// The level grid of one world.
class LevelGroupUI : public engine::Component {
public:
    engine::Ref<engine::GameObject> gridParent;
    engine::ObjectTemplateRef itemTemplate;
    ENGINE_FIELDS(LevelGroupUI, gridParent, itemTemplate)

    int world = 0;
    std::vector<engine::Ref<VelmorLib::LSLevel>> levelUis;

    void SetWorld(int worldIndex);
};

}  // namespace korvex

namespace VelmorLib {

/// The world map: pages through the worlds and shows each world's levels; tapping an unlocked
/// level starts it.
class LevelSelect : public engine::Component {
public:
    /// The live screen.
    static engine::Ref<LevelSelect>& ST();
    /// The world page to open on (the hand-over's): set by whoever leaves for this screen, unset
    /// (-1, the first world) once used.
    static int& OpenOnWorld();

    static constexpr std::string_view kLockedHint = "Termine a fase anterior para jogar esta";
    static constexpr std::string_view kChooseWorldTitle = "Selecione o mundo";
    static constexpr float kTooltipSeconds = 4;

    engine::Ref<UI::HorizontalCaroussel> worldCaroussel;
    engine::Ref<UI::HorizontalCaroussel> levelCaroussel;
    engine::Ref<engine::CanvasGroup> worldCanvas;
    engine::Ref<engine::CanvasGroup> levelCanvas;
    engine::Ref<engine::Label> worldTitle;
    /// Its initial text is the pattern, {0} the trophy balance.
    engine::Ref<engine::Label> coinsText;
    engine::Ref<engine::Animator> tooltipAnimator;
    engine::Ref<engine::Label> tooltipText;
    engine::ObjectTemplateRef settingsPopup;
    /// Where the world cards' backgrounds go, behind everything else; this object when unset.
    engine::Ref<engine::GameObject> backgroundParent;
    ENGINE_FIELDS(LevelSelect, worldCaroussel, levelCaroussel, worldCanvas, levelCanvas, worldTitle,
                  coinsText, tooltipAnimator, tooltipText, settingsPopup, backgroundParent)
    ENGINE_METHODS(LevelSelect, OpenSettingsMenu, GoToWorldSelection, BackButtonPressed)

    std::string coinsTextPattern;
    bool tooltipOpen = false;
    bool selectingLevel = false;
    std::vector<engine::Ref<engine::UiImage>> backgroundImages;
    const korvex::KorvexSettings* settings = nullptr;
    korvex::KorvexSave* saveGame = nullptr;

    void SelectWorld(int index);
    void OpenSettingsMenu();
    void GoToWorldSelection();
    void BackButtonPressed();
    void OpenTooltip(std::string text);

    /// Leaves for a level of the normal game: the level controller finds which one in its
    /// hand-over.
    static void StartLevel(int world, int level, std::string_view scene);

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;
    void OnDestroy() override;

private:
    engine::Routine TooltipRoutine();
    int ShownWorld() const;

    struct Statics;
};

}  // namespace VelmorLib
