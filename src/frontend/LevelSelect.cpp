/*
 * Drives the level picker: a carousel of world cards and a carousel of level grids, cross-faded
 * according to one flag, selectingLevel. LevelSelect::OnStart builds both carousels from the
 * settings and wires their callbacks, so a tapped card leads to SelectWorld and a tapped level
 * button to StartLevel or to the locked hint. The handlers change state, and OnFrame turns that
 * state into alphas, touch blocking, title, backgrounds and balance. LevelHandOver carries the
 * choice across scenes: StartLevel fills it before the switch, and OnStart takes from it the world
 * to open on.
 */
#include "frontend/LevelSelect.h"

#include <algorithm>
#include <charconv>

#include "engine/content/Content.h"
#include "engine/content/ObjectTemplate.h"
#include "engine/core/Context.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/platform/Log.h"
#include "engine/ui/FormatPattern.h"
#include "engine/ui/RectNode.h"
#include "frontend/MenuSave.h"
#include "persistence/save/KorvexSave.h"
#include "persistence/settings/KorvexSettings.h"
#include "race/LevelHandOver.h"
#include "ui/audio/SoundManager.h"
#include "ui/popup/PopupManager.h"
#include "ui/transition/Transition.h"
#include "ui/widgets/WidgetUtils.h"

namespace VelmorLib {

namespace {

// Lies past the last medal on purpose of the clamp in MedalPosition: a record without a usable
// position ends up at index 3.
constexpr int kDefaultPosition = 10;
constexpr int kMedals = 4;
constexpr std::string_view kMainMenu = "Main Menu";

// The two pages cross-fade faster than the usual fifth of the gap: half of it per 60 Hz frame.
constexpr float kPageFadeDivisor = 2;

}  // namespace

void ImageLook::ApplyTo(engine::UiImage& image) const {
    if (!sprite.empty()) image.sprite = sprite;
    image.color = color;
}

// --- LSLevel -------------------------------------------------------------------------------------

void LSLevel::OnCreate() {
    // A reference that is already set wins; the lookup just fills a gap, and a missing component
    // leaves the reference empty, which SetLevel tolerates.
    if (!myImage)
        if (auto* image = GetComponent<engine::UiImage>()) myImage = image->RefTo<engine::UiImage>();
    if (!myNumber)
        if (engine::GameObject* number = gameObject().Find("Number"))
            if (auto* label = number->GetComponent<engine::Label>()) myNumber = label->RefTo<engine::Label>();
}

// Parses strictly: from_chars must consume the whole text, so "2" gives 2, while "2nd" or a number
// too large for int leaves the default of 10. The clamp then turns 10 into 3 and a negative number
// into 0, so the result can index four medals whatever the save holds.
int LSLevel::MedalPosition(const Saving::LevelData& record) {
    int position = kDefaultPosition;
    if (record.customData) {
        auto found = record.customData->find("Position");
        if (found != record.customData->end()) {
            const std::string& text = found->second;
            int parsed = 0;
            auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
            if (error == std::errc{} && end == text.data() + text.size()) position = parsed;
        }
    }
    return std::clamp(position, 0, kMedals - 1);
}

void LSLevel::SetLevel(int levelIndex, const Saving::LevelData& record) {
    // Levels count from 0 in code and from 1 on screen: index 4 reads "5".
    if (engine::Label* number = myNumber.Get()) number->text = std::to_string(levelIndex + 1);
    if (engine::UiImage* image = myImage.Get()) (record.unlocked ? levelOn : levelOff).ApplyTo(*image);

    const int position = MedalPosition(record);
    engine::Log::Info("Rank do level " + std::to_string(levelIndex + 1) + " é " +
                      std::to_string(position + 1));
    if (engine::UiImage* medalImage = medal.Get()) {
        // A sprite list shorter than four leaves the medal's picture as it is instead of reading
        // past the end.
        if (static_cast<size_t>(position) < medalSprites.size())
            medalSprites[static_cast<size_t>(position)].ApplyTo(*medalImage);
        // A level that was never finished still yields a position, the default, so the medal must
        // be hidden by the finished flag and not by its value.
        medalImage->gameObject().SetActive(record.finished);
    }
    // Stops at the shorter of the two lists; a star image without a ranking entry keeps its look
    // and visibility.
    for (size_t i = 0; i < starImages.size() && i < record.ranking.size(); ++i) {
        engine::UiImage* star = starImages[i].Get();
        if (!star) continue;
        (record.ranking[i] ? starOn : starOff).ApplyTo(*star);
        star->gameObject().SetActive(record.finished);
    }
}

void LSLevel::Clicked() {
    if (OnClicked) OnClicked();
}

}  // namespace VelmorLib

namespace korvex {

namespace {

// Content may name pictures that are not drawn yet: the image then shows the world's colour
// instead of a broken picture. The alpha is left to whoever fades the image.
void ShowPicture(engine::UiImage* image, const std::string& address, engine::Color tint) {
    if (!image) return;
    // A picture that exists is shown in the image's current colour; the tint is for the fallback
    // alone.
    if (!address.empty() && engine::Content::Exists(address)) {
        image->sprite = address;
        return;
    }
    image->sprite.clear();
    image->color = {tint.r, tint.g, tint.b, image->color.a};
}

}  // namespace

// --- WorldUI -------------------------------------------------------------------------------------

void WorldUI::OnFrame() {
    // The pictures are looked up when the world changes, not with a file check every frame.
    if (!world || world == shown_) return;
    // Remembered before the lookups, so a world with missing pictures is not searched again next
    // frame. The pointers are compared, so edits inside the same world object do not trigger a
    // refresh.
    shown_ = world;
    ShowPicture(icon.Get(), world->worldCover, world->textColor);
    // Darker behind the cards, so their titles read on it.
    const engine::Color dim{world->textColor.r * 0.45f, world->textColor.g * 0.45f,
                            world->textColor.b * 0.45f, 1};
    // A colour channel of 0.8 arrives here as 0.36. The alpha of 1 in dim has no effect, because
    // ShowPicture keeps the image's own alpha, which LevelSelect::OnFrame fades.
    ShowPicture(background.Get(), world->worldBackground, dim);
    if (engine::Label* label = title.Get()) label->text = world->worldName;
}

void WorldUI::IconClick() {
    if (OnIconClick) OnIconClick();
}

// --- LevelGroupUI --------------------------------------------------------------------------------

void LevelGroupUI::SetWorld(int worldIndex) {
    world = worldIndex;
    const KorvexSettings* settings = KorvexSettings::GetDefaultSettings();
    const WorldSO* worldData = settings ? settings->GetWorld(worldIndex) : nullptr;
    KorvexSave* save = MenuSave();
    engine::GameObject* parent = gridParent ? gridParent.Get() : &gameObject();

    // Without settings or world data the condition fails at once and the grid gets no buttons.
    for (int level = 0; worldData && level < worldData->LevelCount(); ++level) {
        const std::string& scene = worldData->levels[static_cast<size_t>(level)];
        auto made = engine::Instantiate(itemTemplate, parent);
        // All buttons come from the same template, so a failure ends the loop instead of logging
        // once per level; buttons made before it stay.
        if (!made) {
            engine::Log::Error("LevelGroupUI: level button: " + made.error());
            return;
        }
        auto* button = made.value()->GetComponent<VelmorLib::LSLevel>();
        if (!button) {
            engine::Log::Error("LevelGroupUI: the level button template has no LSLevel");
            // The instance already hangs in the grid and would stay there as a button that does
            // nothing.
            engine::Destroy(made.value());
            return;
        }
        // A copy: outside the stored matrix the save hands out one shared scratch record.
        VelmorLib::Saving::LevelData record;
        // Without a save the record keeps its default values, and the button is painted from
        // those.
        if (save) record = save->GetLevelData(worldIndex, level);
        button->SetLevel(level, record);
        levelUis.push_back(button->RefTo<VelmorLib::LSLevel>());
        const bool unlocked = record.unlocked;
        // Everything is captured by value, since record is gone when the tap comes. The lock state
        // is therefore the one from building the grid: a level unlocked later needs a new SetWorld
        // to become playable here.
        button->OnClicked = [worldIndex, level, scene, unlocked] {
            if (!unlocked) {
                if (auto* screen = VelmorLib::LevelSelect::ST().Get())
                    screen->OpenTooltip(std::string(VelmorLib::LevelSelect::kLockedHint));
                return;
            }
            VelmorLib::LevelSelect::StartLevel(worldIndex, level, scene);
        };
    }
}

}  // namespace korvex

namespace VelmorLib {

// --- LevelSelect ---------------------------------------------------------------------------------

struct LevelSelect::Statics {
    engine::Ref<LevelSelect> ST;
};

engine::Ref<LevelSelect>& LevelSelect::ST() {
    return engine::EngineState<Statics>().ST;
}

int& LevelSelect::OpenOnWorld() {
    return korvex::LevelHandOver::OpenOnWorld();
}

void LevelSelect::StartLevel(int world, int level, std::string_view scene) {
    korvex::LevelHandOver::Challenge() = false;
    // A leaderboard visit may have left spectating on; a level picked here is always raced.
    korvex::LevelHandOver::SpectatorMode() = false;
    // Written before Goto, so the hand-over is complete by the time the level scene asks for its
    // world and place.
    korvex::LevelHandOver::WorldIndex() = world;
    korvex::LevelHandOver::LevelIndex() = level;
    Transitions::Transition::Goto(scene);
}

void LevelSelect::OnCreate() {
    ST() = RefTo<LevelSelect>();
}

void LevelSelect::OnDestroy() {
    // Clears the reference just when it still names this screen: if a new one was created before
    // the old one is destroyed, the new registration must survive.
    if (ST().Get() == this) ST() = {};
}

void LevelSelect::OnStart() {
    // Must be read before the first OnFrame, which overwrites the label with the filled-in text
    // and so loses the {0}.
    if (engine::Label* coins = coinsText.Get()) coinsTextPattern = coins->text;
    settings = korvex::KorvexSettings::GetDefaultSettings();
    saveGame = korvex::MenuSave();
    const int worlds = settings ? settings->WorldCount() : 0;
    // Sized up front so that each card can store its background by index. Slots of cards without
    // one stay empty and are skipped in OnFrame.
    backgroundImages.assign(static_cast<size_t>(worlds), {});
    engine::GameObject* behind = backgroundParent ? backgroundParent.Get() : &gameObject();

    if (UI::HorizontalCaroussel* cards = worldCaroussel.Get()) {
        cards->Construct(worlds, [&](int index, engine::GameObject& page) {
            auto* card = page.GetComponent<korvex::WorldUI>();
            if (!card) return;
            // settings cannot be null here: without it the count is 0 and there is no page to
            // build.
            card->world = settings->GetWorld(index);
            if (engine::UiImage* background = card->background.Get()) {
                // Taken out of the card so that it no longer moves with the carousel and can fade
                // on its own. The stretch comes after the new parent is set, because it fits the
                // image to that parent, and touches are switched off so that a full-size image
                // does not catch them.
                background->gameObject().SetParent(behind, false);
                if (auto* box = background->GetComponent<engine::RectNode>()) box->StretchToParent();
                background->raycastTarget = false;
                backgroundImages[static_cast<size_t>(index)] = background->RefTo<engine::UiImage>();
            }
            // The same index picks the card and its grid, which relies on both carousels being
            // built over the same world order.
            card->OnIconClick = [this, index] { SelectWorld(index); };
        });
    }
    if (UI::HorizontalCaroussel* grids = levelCaroussel.Get()) {
        grids->Construct(worlds, [](int index, engine::GameObject& page) {
            if (auto* group = page.GetComponent<korvex::LevelGroupUI>()) group->SetWorld(index);
        });
    }

    // Unset (negative) is the first world; an index from an older content layout must not open
    // past the last one.
    const int open = std::clamp(OpenOnWorld(), 0, std::max(worlds - 1, 0));
    // With three worlds, -1 opens 0 and 7 opens 2. With no worlds the upper bound is held at 0,
    // because std::clamp needs a low bound that is not above the high one.
    engine::Log::Info("Abrindo level select direto no mundo " + std::to_string(open));
    if (UI::HorizontalCaroussel* cards = worldCaroussel.Get()) cards->SetIndex(open, false);
    if (UI::HorizontalCaroussel* grids = levelCaroussel.Get()) grids->SetIndex(open, false);
    // Sets selectingLevel, so the screen starts on the level grid of that world and not on the
    // world cards.
    SelectWorld(open);
    OpenOnWorld() = -1;
}

// Moves the level carousel without touching the world carousel, then flips the flag; the fade and
// the touch switching follow in OnFrame.
void LevelSelect::SelectWorld(int index) {
    if (UI::HorizontalCaroussel* grids = levelCaroussel.Get()) grids->SetIndex(index, false);
    selectingLevel = true;
}

// The page being entered decides, not the one still fading out, so title and background change
// target as soon as the flag flips.
int LevelSelect::ShownWorld() const {
    const UI::HorizontalCaroussel* carousel = selectingLevel ? levelCaroussel.Get() : worldCaroussel.Get();
    return carousel ? carousel->GetSelectedValue() : 0;
}

void LevelSelect::OnFrame() {
    const float dt = engine::Time::Delta();
    const float pageShare = UI::EaseFactor(dt, kPageFadeDivisor);
    if (engine::CanvasGroup* worlds = worldCanvas.Get()) {
        // Covers a share of the remaining distance each frame: at 60 Hz an alpha going from 0 to 1
        // passes 0.5, 0.75 and 0.875.
        worlds->alpha += ((selectingLevel ? 0.0f : 1.0f) - worlds->alpha) * pageShare;
        // Switches at once instead of waiting for the fade, so the page on its way out takes no
        // more taps while it is still visible.
        worlds->interactable = worlds->blocksTouches = !selectingLevel;
    }
    if (engine::CanvasGroup* levels = levelCanvas.Get()) {
        levels->alpha += ((selectingLevel ? 1.0f : 0.0f) - levels->alpha) * pageShare;
        levels->interactable = levels->blocksTouches = selectingLevel;
    }
    if (UI::HorizontalCaroussel* grids = levelCaroussel.Get())
        if (UI::DragAreaDetector* drag = grids->dragDetector.Get()) drag->SetEnabled(selectingLevel);

    const int shown = ShownWorld();
    if (engine::Label* title = worldTitle.Get()) {
        const korvex::WorldSO* world = settings ? settings->GetWorld(shown) : nullptr;
        title->text = selectingLevel && world ? world->worldName : std::string(kChooseWorldTitle);
    }
    const float backgroundShare = UI::EaseFactor(dt);
    // The shown world's background heads for alpha 1 and the others for 0, so the pictures blend
    // into each other, also while the player pages. This uses the default, slower share.
    for (size_t i = 0; i < backgroundImages.size(); ++i) {
        engine::UiImage* background = backgroundImages[i].Get();
        if (!background) continue;
        const float target = static_cast<int>(i) == shown ? 1.0f : 0.0f;
        background->color.a += (target - background->color.a) * backgroundShare;
    }
    // Rebuilt from the saved pattern every frame, so a changed balance shows without a
    // notification; without a save it reads 0.
    if (engine::Label* coins = coinsText.Get())
        coins->text =
            engine::FormatPattern(coinsTextPattern, {std::to_string(saveGame ? saveGame->currency : 0)});
}

void LevelSelect::GoToWorldSelection() {
    Audio::SoundManager::PlaySFX("button_press");
    selectingLevel = false;
}

void LevelSelect::BackButtonPressed() {
    Audio::SoundManager::PlaySFX("button_press");
    Transitions::Transition::Goto(kMainMenu);
}

void LevelSelect::OpenSettingsMenu() {
    Audio::SoundManager::PlaySFX("button_press");
    if (!settingsPopup) return;
    Popup::PopupManager::Get().OpenPopup(settingsPopup, Popup::PopupManager::kOrdinaryLayer);
}

void LevelSelect::OpenTooltip(std::string text) {
    // While one hint is showing, further ones are dropped, text included, so the visible text does
    // not change midway.
    if (tooltipOpen) return;
    if (engine::Label* label = tooltipText.Get()) label->text = std::move(text);
    StartRoutine(TooltipRoutine());
}

engine::Routine LevelSelect::TooltipRoutine() {
    tooltipOpen = true;
    if (engine::Animator* animator = tooltipAnimator.Get()) animator->SetBool("Open", true);
    co_await engine::WaitSeconds(kTooltipSeconds);
    // Fetched again after the wait, because the animator may have been destroyed in those four
    // seconds. The flag below is cleared either way; otherwise no later hint could open.
    if (engine::Animator* animator = tooltipAnimator.Get()) animator->SetBool("Open", false);
    tooltipOpen = false;
}

}  // namespace VelmorLib
