#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/content/Fields.h"
#include "engine/content/ObjectTemplate.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectNode.h"
#include "engine/ui/UiImage.h"
#include "ui/widgets/ProgressBar.h"

namespace engine {
class ComponentRegistry;
class Canvas;
}  // namespace engine

namespace korvex {

class KorvexSave;
class PlayerEntity;
class Stickman;

/// One touch button's state as the runner's input reads it.
enum class ButtonState { up = 0, released = 1, pressed = 2, down = 3 };

/// A picture for an image: a file, a cell of the image's own sheet, and a tint. Without a file
/// or cell it only tints, so plain boxes can stand in for missing art.
struct ImageLook {
    std::string sprite;
    int sheetIndex = -1;
    engine::Color color;
    ENGINE_FIELDS(ImageLook, sprite, sheetIndex, color)

    void ApplyTo(engine::UiImage& image) const;
};

/// A runner's small head on the progress strip.
struct MiniHead {
    engine::Ref<PlayerEntity> runner;
    engine::Ref<engine::RectNode> head;
    /// The progress last drawn; jumps of 0.4 or more are not drawn.
    float lastProgress = 0;
};

/// The race screen overlay: touch stick and buttons, rank, time, laps, diamonds, stars, the
/// progress strip, the skill button, damage flash, message banner and pause. Positions are in
/// the HUD canvas's units (y up); touches are turned into them.
class HUD : public engine::Component {
public:
    static constexpr int kButtonCount = 3;
    static constexpr int kJump = 0;
    static constexpr int kHook = 1;
    static constexpr int kSkill = 2;
    /// Below this change the strip moves a head; above it the runner finished or looped.
    static constexpr float kProgressJump = 0.4f;

    static engine::Ref<HUD>& ST();
    /// The stick, −1..1.
    static float& analogValue();
    static std::array<ButtonState, kButtonCount>& buttonState();

    engine::Ref<engine::Label> myRank;
    engine::Ref<engine::Label> myTime;
    engine::Ref<engine::Label> myLapCount;
    engine::Ref<engine::Label> diamondCount;
    /// In button-index order: jump, hook, skill.
    std::vector<engine::Ref<engine::UiImage>> myButtons;
    engine::Ref<engine::UiImage> headIcon;
    engine::Ref<engine::RectNode> analogBar;
    /// The knob; its parent holds the whole stick.
    engine::Ref<engine::UiImage> analogBall;
    engine::Ref<engine::UiImage> analogFill;
    engine::Ref<engine::UiImage> boostFill;
    /// Touches right of and below this point go to the buttons; its parent holds them.
    engine::Ref<engine::RectNode> boundsButtons;
    /// Touches left of and below this point go to the stick; its parent holds it.
    engine::Ref<engine::RectNode> boundsAnalog;
    engine::Ref<engine::GameObject> getReadyStripe;
    engine::Ref<engine::GameObject> keyIcon;
    engine::ObjectTemplateRef headIconTemplate;
    engine::Ref<VelmorLib::UI::ProgressBar> mapProgressBar;
    engine::Ref<engine::UiImage> damageOverlay;
    std::vector<std::string> countdownSprites;
    /// Popup address of the pause window.
    std::string pausePopup;
    engine::Ref<engine::Animator> boostButtonAnimator;
    engine::Ref<engine::GameObject> spectatorOverlay;
    /// The header; the child "Header" when unset.
    engine::Ref<engine::GameObject> myMainHolder;
    engine::Ref<engine::GameObject> pauseButton;
    std::vector<engine::Ref<engine::UiImage>> starImages;
    ImageLook starOn;
    ImageLook starOff;
    engine::Ref<engine::Animator> messageAnimator;
    engine::Ref<engine::Label> messageText;
    ENGINE_FIELDS(HUD, myRank, myTime, myLapCount, diamondCount, myButtons, headIcon, analogBar, analogBall,
                  analogFill, boostFill, boundsButtons, boundsAnalog, getReadyStripe, keyIcon,
                  headIconTemplate, mapProgressBar, damageOverlay, countdownSprites, pausePopup,
                  boostButtonAnimator, spectatorOverlay, myMainHolder, pauseButton, starImages, starOn,
                  starOff, messageAnimator, messageText)
    ENGINE_METHODS(HUD, PauseClicked)

    engine::Ref<engine::RectNode> progressTransform;
    std::vector<MiniHead> dummyMinis;
    MiniHead playerMini;
    bool analogPressed = false;
    bool usingTouchControls = false;
    bool boostActive = false;
    int32_t btnPressed = -1;
    int32_t btnTouchID = -1;
    int32_t analogTouchID = -1;
    int32_t lastAnalogSign = 0;
    int32_t lastRank = 0;
    float analogPosition = 0;
    float boostActivatedTime = 0;
    float boostDuration = 0;
    std::array<float, kButtonCount> btnSizeAnim{};
    bool isPaused = false;
    KorvexSave* saveGame = nullptr;

    /// 1..8 as "<size=130>N</size>st|nd|rd|th"; any other rank reads as 8th.
    static std::string RankToString(int rank);
    /// "ss.cc" below a minute, else "mm:ss.cc"; truncated, never rounded up; negatives read 0.
    static std::string TimeToString(float elapsed);
    static std::string LapText(int currentLap, int totalLaps);
    static std::string DiamondText(int diamonds, int totalDiamonds);
    /// The settings' hit message with the victim's name made safe for rich text.
    static std::string HitMessage(std::string_view pattern, std::string_view victimName,
                                  std::string_view cause);
    /// Where a head sits on a strip `width` wide for progress p.
    static float ProgressX(float progress, float width);

    void UpdateRank(int rank, bool force);
    void UpdateTimer(float gameTime);
    void UpdateLapCount(int currentLap, int totalLaps);
    void UpdateDiamondCount(int diamonds, int totalDiamonds);
    void ShowMessage(const std::string& text);
    void ActivateDamageOverlay();
    void BoostActivate(float duration);
    void ShowKey();
    void SetButtonVisible(int id, bool visible);
    void SetSpectatorMode();
    void UseTouchControls();
    /// Opens the pause window, unless the game is stopped or the level is over.
    void PauseClicked();
    bool IsPaused() const { return isPaused; }
    void SetPaused(bool paused) { isPaused = paused; }
    /// The button whose centre is nearest to `pos` (canvas units), or -1 without buttons.
    int ButtonClicked(engine::Vec2 pos) const;
    /// A touch at `pos` (canvas units) moves the stick; none lets it spring back.
    void MoveAnalog(std::optional<engine::Vec2> pos);
    void ReleaseMobileControls();
    void UpdateMobileButtons();
    void Localize() { UpdateRank(lastRank, true); }

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void OnGameStart();
    MiniHead MakeHead(PlayerEntity& runner, const std::string& hat);
    void UpdateProgress(MiniHead& mini, float width);
    void UpdateSkillButton(const Stickman& runner);
    engine::Vec2 ToCanvas(engine::Vec2 screen) const;
    static engine::Vec2 PointOf(const engine::Ref<engine::RectNode>& node);
    engine::RectNode* ButtonBox(int id) const;

    engine::Canvas* canvas_ = nullptr;
    bool headsMade_ = false;
    const void* skillShown_ = nullptr;

private:
    // Kept per engine (engine::EngineState): two races never share it.
    struct Statics;
};

/// The HUD and the animated text it and the interface gallery show, after the interface types;
/// also gives the race the interface's sound manager to play its sounds.
void RegisterHudComponents(engine::ComponentRegistry& registry);

}  // namespace korvex
