/*
 * Drives the in-race display: rank, clock, laps, diamonds, stars, messages and the heads moving
 * along the progress bar, plus the on-screen buttons and analog stick. OnCreate connects the
 * instance to RaceChannels, through which race code pushes updates and polls the controls; OnStart
 * then finds the save and the bar, and OnGameStart shows the header and makes the heads. From then
 * on OnFrame reads the current Game and its main player afresh and redraws what changes
 * continuously. Stick value and button states live outside the instance in Statics, so they are
 * reset when a HUD is created, disabled or destroyed.
 */
#include "hud/HUD.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/content/ComponentRegistry.h"
#include "engine/content/Content.h"
#include "engine/core/Context.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/platform/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/FormatPattern.h"
#include "engine/ui/RichText.h"
#include "hud/TrophyTrailHUD.h"
#include "hud/text/AnimatedText.h"
#include "hud/text/SampleText.h"
#include "persistence/save/KorvexSave.h"
#include "persistence/save/SaveGameManager.h"
#include "persistence/settings/KorvexSettings.h"
#include "persistence/settings/SkillSO.h"
#include "race/Game.h"
#include "race/LevelHandOver.h"
#include "race/RaceChannels.h"
#include "race/Stickman.h"
#include "ui/audio/SoundManager.h"
#include "ui/popup/PopupManager.h"
#include "ui/widgets/SnappableScroll.h"

namespace korvex {

// Held through engine::EngineState rather than in the HUD object, so the values exist even while
// no HUD does.
struct HUD::Statics {
    engine::Ref<HUD> ST;
    float analogValue = 0;
    std::array<ButtonState, kButtonCount> buttonState{};
};

// Returns a reference because callers also assign through it: OnCreate stores the new instance and
// OnDestroy empties it.
auto HUD::ST() -> engine::Ref<HUD>& {
    return engine::EngineState<Statics>().ST;
}
auto HUD::analogValue() -> float& {
    return engine::EngineState<Statics>().analogValue;
}
auto HUD::buttonState() -> std::array<ButtonState, kButtonCount>& {
    return engine::EngineState<Statics>().buttonState;
}

namespace {

// A null image, a null address (the lookup found no entry) or a missing file leaves the current
// sprite in place, so callers can pass the result of Find unchecked.
void SetSpriteIfPresent(engine::UiImage* image, const std::string* address) {
    if (image && address && engine::Content::FileExists(*address)) image->sprite = *address;
}

void SetActive(engine::GameObject* object, bool active) {
    if (object) object->SetActive(active);
}

// Null in, null out, so the result can go straight into SetActive, which ignores null. ParentOf
// follows the same rule.
engine::GameObject* ObjectOf(engine::Component* component) {
    return component ? &component->gameObject() : nullptr;
}

engine::GameObject* ParentOf(engine::Component* component) {
    return component ? component->gameObject().parent() : nullptr;
}

}  // namespace

// An empty sprite or a negative sheetIndex means "keep what the image has"; the colour has no such
// marker and is always overwritten.
void ImageLook::ApplyTo(engine::UiImage& image) const {
    if (!sprite.empty()) image.sprite = sprite;
    if (sheetIndex >= 0) image.sheetIndex = sheetIndex;
    image.color = color;
}

// Ranks outside 1 to 8 are shown as 8, which also keeps the suffix index inside the table. Rank 3
// gives "<size=130>3</size>rd".
std::string HUD::RankToString(int rank) {
    static constexpr const char* kSuffix[] = {"st", "nd", "rd", "th", "th", "th", "th", "th"};
    if (rank < 1 || rank > 8) rank = 8;
    return "<size=130>" + std::to_string(rank) + "</size>" + kSuffix[rank - 1];
}

// Minutes appear only once there is a full one: 5.437 gives "05.43" and 65.25 gives "01:05.25".
// From 100 minutes on, the minutes simply take more digits.
std::string HUD::TimeToString(float elapsed) {
    // NaN and negatives read 0; the cap keeps the minutes an int.
    double t = std::isfinite(elapsed) ? std::clamp(static_cast<double>(elapsed), 0.0, 5999999.0) : 0.0;
    const long minutes = static_cast<long>(t / 60);
    const int seconds = static_cast<int>(std::fmod(t, 60.0));
    // Hundredths from the float's own digits: 5.437 is stored as 5.43699..., which still shows
    // .43, and exact values like 0.3 must not fall to .29.
    const int hundredths = std::min(99, static_cast<int>(std::fmod(t, 1.0) * 100 + 1e-4));
    // Built by hand: it runs every frame, and formatting through printf was a good part of the HUD.
    std::string text;
    if (minutes > 0) {
        if (minutes < 10) text += '0';
        text += std::to_string(minutes);
        text += ':';
    }
    // Each value must stay below 100 to fit two digit characters. That is why the hundredths are
    // held at 99: the small amount added before truncation could otherwise lift a fraction just
    // under 1 to 100.
    const char rest[] = {static_cast<char>('0' + seconds / 10), static_cast<char>('0' + seconds % 10), '.',
                         static_cast<char>('0' + hundredths / 10), static_cast<char>('0' + hundredths % 10)};
    text.append(rest, sizeof rest);
    return text;
}

// currentLap counts from 0, hence the + 1. With three laps, 0 gives "VOLTA 1/3", and 3, after the
// last lap, still gives "VOLTA 3/3".
std::string HUD::LapText(int currentLap, int totalLaps) {
    return "VOLTA " + std::to_string(std::min(currentLap + 1, totalLaps)) + "/" + std::to_string(totalLaps);
}

std::string HUD::DiamondText(int diamonds, int totalDiamonds) {
    return engine::FormatPattern("{0}/{1}<sprite index=0>",
                                 {std::to_string(diamonds), std::to_string(totalDiamonds)});
}

// {0} is the victim and {1} the cause. Both are escaped so that markup characters in a name are
// not read as tags; the pattern itself is passed on as it is.
std::string HUD::HitMessage(std::string_view pattern, std::string_view victimName, std::string_view cause) {
    return engine::FormatPattern(pattern,
                                 {engine::EscapeRichText(victimName), engine::EscapeRichText(cause)});
}

// Maps progress to an offset from the bar's centre. For a width of 400, progress 0 gives -200,
// 0.25 gives -100 and 1 gives 200; values beyond either end stop there.
float HUD::ProgressX(float progress, float width) {
    return -width / 2 + width * std::clamp(progress, 0.0f, 1.0f);
}

void HUD::OnCreate() {
    ST() = RefTo<HUD>();
    canvas_ = gameObject().GetComponentInParent<engine::Canvas>();
    dummyMinis.clear();
    // Forced, because the rank equals lastRank here and UpdateRank would otherwise return before
    // writing the label.
    UpdateRank(lastRank, true);
    UseTouchControls();
    if (!myMainHolder) {
        if (engine::GameObject* header = gameObject().Find("Header")) myMainHolder = header->RefTo();
    }
    // Stays hidden until OnGameStart shows it.
    SetActive(myMainHolder.Get(), false);
    // These values may still hold what an earlier HUD left, since they are not members of this
    // one.
    analogValue() = 0;
    buttonState().fill(ButtonState::up);
    btnSizeAnim.fill(0);

    // Tied to this HUD: they end when it goes.
    RaceChannels& links = RaceChannels::Get();
    links.hudUpdateLapCount.Subscribe(*this,
                                      [](HUD& hud, int lap, int total) { hud.UpdateLapCount(lap, total); });
    links.hudUpdateDiamondCount.Subscribe(
        *this, [](HUD& hud, int count, int total) { hud.UpdateDiamondCount(count, total); });
    links.hudUpdateRank.Subscribe(*this, [](HUD& hud, int rank, bool force) { hud.UpdateRank(rank, force); });
    // Hiding goes through the game object, so it also triggers OnDisable and lets go of held
    // controls.
    links.hudSetVisible.Subscribe(*this, [](HUD& hud, bool visible) { hud.gameObject().SetActive(visible); });
    links.hudBoostActivate.Subscribe(*this, [](HUD& hud, float duration) { hud.BoostActivate(duration); });
    // Provide answers a question from the race, where Subscribe above receives a notice. The three
    // providers let the race poll pause, stick and buttons without knowing this class.
    links.hudIsPaused.Provide(*this, [](HUD& hud) { return hud.IsPaused(); });
    links.hudAnalogValue.Provide(*this, [](HUD&) { return analogValue(); });
    // The button comes in as a plain int, so it is checked before indexing; an unknown button
    // answers 0.
    links.hudButtonState.Provide(*this, [](HUD&, int button) {
        return button >= 0 && button < kButtonCount
                   ? static_cast<int>(buttonState()[static_cast<size_t>(button)])
                   : 0;
    });
    links.hudClearTutorial.Subscribe(*this, [](HUD& hud) {
        if (auto* animator = hud.GetComponent<engine::Animator>(); animator && animator->controllerData())
            animator->SetTrigger("Clear");
    });
    links.hudShowMessage.Subscribe(*this, [](HUD& hud, const std::string& text) { hud.ShowMessage(text); });
    // The race sends only the two names; the wording comes from the settings, with a built-in
    // pattern when there are none.
    links.hudShowHitMessage.Subscribe(
        *this, [](HUD& hud, const std::string& victim, const std::string& cause) {
            const KorvexSettings* settings = KorvexSettings::GetDefaultSettings();
            hud.ShowMessage(
                HitMessage(settings ? settings->hitMessagePattern : "Acertou {0}\n com {1}!", victim, cause));
        });
    links.hudActivateDamageOverlay.Subscribe(*this, [](HUD& hud) { hud.ActivateDamageOverlay(); });
    links.hudShowKey.Subscribe(*this, [](HUD& hud) { hud.ShowKey(); });
}

void HUD::OnDestroy() {
    // If another HUD has registered itself since, its registration and control values must survive
    // the end of this one.
    if (ST().Get() == this) {
        ST() = {};
        analogValue() = 0;
        buttonState().fill(ButtonState::up);
    }
}

// The save and progressTransform are set first because OnGameStart, which may be called from here,
// needs both: the save for the equipped hat, the transform as parent of the heads.
void HUD::OnStart() {
    auto* manager = VelmorLib::Saving::SaveGameManager::Instance();
    saveGame = manager ? manager->GetSaveGame<KorvexSave>() : nullptr;
    if (VelmorLib::UI::ProgressBar* bar = mapProgressBar.Get())
        if (engine::UiImage* fill = bar->fillBar.Get())
            progressTransform =
                fill->gameObject().GetComponent<engine::RectNode>()->RefTo<engine::RectNode>();
    // Here rather than at creation: the race controller may be created after the HUD.
    if (Game* game = Game::ST().Get(); game && game->totalLaps <= 0)
        SetActive(ObjectOf(myLapCount.Get()), false);
    if (Game* game = Game::ST().Get()) {
        game->onGameStart.Subscribe(*this, [](HUD& hud) { hud.OnGameStart(); });
        // A HUD made after the start still gets its header and heads.
        if (game->IsRunning()) OnGameStart();
    }
    // The equipped head's icon replaces the one on headIcon only when save, settings entry and
    // file are all there.
    const KorvexSettings* settings = KorvexSettings::GetDefaultSettings();
    if (settings && saveGame)
        if (auto head = saveGame->GetData("head_skin_equipped"))
            SetSpriteIfPresent(headIcon.Get(), settings->skinIcons.Find(*head));
    if (LevelHandOver::SpectatorMode()) SetSpectatorMode();
}

// Can be reached from the game's start event and directly from OnStart; headsMade_ keeps a second
// call from making the heads twice.
void HUD::OnGameStart() {
    if (headsMade_) return;
    SetActive(myMainHolder.Get(), true);
    Game* game = Game::ST().Get();
    if (!game || !progressTransform || !headIconTemplate) return;
    // Set only after the checks above, so a call that came too early for the heads shows the
    // header and leaves a later call free to make them.
    headsMade_ = true;
    for (const auto& ref : game->competitors)
        if (PlayerEntity* runner = ref.Get()) dummyMinis.push_back(MakeHead(*runner, runner->hat_skin));
    Stickman* player = game->mainPlayer.Get();
    // With an inactive main player playerMini keeps no runner, and OnFrame then leaves the map
    // progress bar alone.
    if (player && player->gameObject().activeInHierarchy()) {
        // The hat equipped in the save takes precedence over the runner's own hat_skin, which
        // serves when there is no save or no entry.
        std::string hat = player->hat_skin;
        if (saveGame)
            if (auto equipped = saveGame->GetData("head_skin_equipped")) hat = *equipped;
        playerMini = MakeHead(*player, hat);
        if (engine::RectNode* head = playerMini.head.Get())
            if (engine::GameObject* pin = head->gameObject().Find("Player Pin")) pin->SetActive(true);
    }
}

// Requires progressTransform, which OnGameStart has checked. If the template cannot be
// instantiated, the result has a runner but no head; UpdateProgress accepts that, and for the
// player the bar still fills.
MiniHead HUD::MakeHead(PlayerEntity& runner, const std::string& hat) {
    MiniHead mini;
    mini.runner = runner.RefTo<PlayerEntity>();
    auto made = engine::Instantiate(headIconTemplate, &progressTransform->gameObject());
    if (!made) {
        engine::Log::Warning("HUD: " + made.error());
        return mini;
    }
    engine::GameObject& head = *made.value();
    const KorvexSettings* settings = KorvexSettings::GetDefaultSettings();
    if (settings) SetSpriteIfPresent(head.GetComponent<engine::UiImage>(), settings->skinMinis.Find(hat));
    if (auto* node = head.GetComponent<engine::RectNode>()) {
        // The left end of the bar, the same place ProgressX gives for progress 0.
        node->anchoredPosition = {-progressTransform->size().x / 2, 0};
        mini.head = node->RefTo<engine::RectNode>();
    }
    return mini;
}

void HUD::OnFrame() {
    Game* game = Game::ST().Get();
    Stickman* player = game ? game->mainPlayer.Get() : nullptr;
    const bool playerActive = player && player->gameObject().activeInHierarchy();

    // Without a player the boost button reads empty. The animator's "Active" is on only while the
    // skill is fully charged.
    if (engine::UiImage* fill = boostFill.Get()) {
        fill->fillAmount = player ? player->GetSkillFactor() : 0;
        if (engine::Animator* animator = boostButtonAnimator.Get())
            animator->SetBool("Active", fill->fillAmount >= 1);
    }
    if (usingTouchControls) UpdateMobileButtons();
    // Each frame removes a share of the remaining opacity: with a delta of 0.02, 1 becomes 0.94
    // and then about 0.884. The share is capped at 1 so that a very long frame cannot push alpha
    // below 0.
    if (engine::UiImage* overlay = damageOverlay.Get()) {
        float& a = overlay->color.a;
        a = std::max(0.0f, a - a * std::min(1.0f, 3 * engine::Time::Delta()));
        // The fade only nears 0; below one step of 8-bit colour it is gone, and not drawn.
        if (a < 1.0f / 255) a = 0;
    }
    if (engine::Input::GetButtonDown("Cancel")) PauseClicked();
    // The clock runs on through a run-out that starts before the line.
    if (game) UpdateTimer(game->isLevelFinished ? game->finishTime : Game::gameTime());
    // A duration of 0 or less is tested first and so never divides. A boost of 2 started at time
    // 10 has half left at 11 and ends at 12.
    if (boostActive &&
        (boostDuration <= 0 || 1 - (engine::Time::GameTime() - boostActivatedTime) / boostDuration <= 0))
        boostActive = false;

    // The width is read every frame, so the heads stay in proportion if the bar is resized.
    if (headsMade_ && progressTransform) {
        const float width = progressTransform->size().x;
        for (MiniHead& mini : dummyMinis) UpdateProgress(mini, width);
        if (PlayerEntity* player = playerMini.runner.Get()) {
            UpdateProgress(playerMini, width);
            // The bar takes every value, so it fills up at the finish.
            if (VelmorLib::UI::ProgressBar* bar = mapProgressBar.Get())
                bar->SetValue(player->GetProgress(), 1);
        }
    }
    // The loop stops at the shorter of the two lists, so images and collected stars may differ in
    // number. Writing both looks each frame also turns a star off again if its flag is cleared.
    if (game) {
        for (size_t i = 0; i < starImages.size() && i < game->collectedStars.size(); ++i)
            if (engine::UiImage* star = starImages[i].Get())
                (game->collectedStars[i] ? starOn : starOff).ApplyTo(*star);
    }
    if (playerActive) UpdateSkillButton(*player);
}

void HUD::UpdateProgress(MiniHead& mini, float width) {
    PlayerEntity* runner = mini.runner.Get();
    engine::RectNode* head = mini.head.Get();
    if (!runner) return;
    const float p = runner->GetProgress();
    // A step of kProgressJump or more is dropped and lastProgress kept, so the head waits until
    // progress is again close to the last accepted value. Written as a negated "less than" so that
    // NaN, for which each comparison is false, is dropped too.
    if (!(std::abs(p - mini.lastProgress) < kProgressJump)) return;
    mini.lastProgress = p;
    if (head) head->anchoredPosition = {ProgressX(p, width), 0};
}

// Visibility is checked on each call, the sprites only when the skill differs from skillShown_.
// Losing a skill hides the button but keeps skillShown_, so getting the same one back needs no new
// sprite.
void HUD::UpdateSkillButton(const Stickman& runner) {
    const SkillSO* skill = runner.GetCurrentSkill();
    SetButtonVisible(kSkill, skill != nullptr);
    if (!skill || skill == skillShown_) return;
    // Noted before the file check, so a skill whose icon is missing costs one lookup and not one
    // per frame.
    skillShown_ = skill;
    if (!engine::Content::FileExists(skill->buttonIcon)) return;
    if (kSkill < static_cast<int>(myButtons.size()))
        if (engine::UiImage* button = myButtons[kSkill].Get()) button->sprite = skill->buttonIcon;
    if (engine::UiImage* fill = boostFill.Get()) fill->sprite = skill->buttonIcon;
}

// force rewrites the label even for an unchanged rank. lastRank is updated without a label too.
void HUD::UpdateRank(int rank, bool force) {
    if (rank == lastRank && !force) return;
    if (engine::Label* label = myRank.Get()) label->text = RankToString(rank);
    lastRank = rank;
}

void HUD::UpdateTimer(float gameTime) {
    if (engine::Label* label = myTime.Get()) label->text = TimeToString(gameTime);
}

void HUD::UpdateLapCount(int currentLap, int totalLaps) {
    if (engine::Label* label = myLapCount.Get()) label->text = LapText(currentLap, totalLaps);
}

void HUD::UpdateDiamondCount(int diamonds, int totalDiamonds) {
    if (engine::Label* label = diamondCount.Get()) label->text = DiamondText(diamonds, totalDiamonds);
}

// The text is set even when there is no animator, or one without controller data, to play the
// "Show" state.
void HUD::ShowMessage(const std::string& text) {
    if (engine::Label* label = messageText.Get()) label->text = text;
    if (engine::Animator* animator = messageAnimator.Get(); animator && animator->controllerData())
        animator->Play("Show", 0, 0);
}

// Only sets the overlay to full opacity; OnFrame fades it out again.
void HUD::ActivateDamageOverlay() {
    if (engine::UiImage* overlay = damageOverlay.Get()) overlay->color = {1, 1, 1, 1};
}

// A boost arriving during another restarts the time with its own duration; the two are not added
// up.
void HUD::BoostActivate(float duration) {
    boostActivatedTime = engine::Time::GameTime();
    boostDuration = duration;
    boostActive = true;
}

void HUD::ShowKey() {
    SetActive(keyIcon.Get(), true);
}

// Ids without an entry in myButtons are ignored. Comparing with activeSelf first matters because
// UpdateSkillButton calls this every frame, mostly with nothing to change.
void HUD::SetButtonVisible(int id, bool visible) {
    if (id < 0 || id >= static_cast<int>(myButtons.size())) return;
    engine::GameObject* button = ObjectOf(myButtons[static_cast<size_t>(id)].Get());
    if (button && button->activeSelf() != visible) button->SetActive(visible);
}

void HUD::SetSpectatorMode() {
    for (int i = 0; i < static_cast<int>(myButtons.size()); ++i) SetButtonVisible(i, false);
    // The knob's parent is hidden, which takes everything else under that parent with it.
    SetActive(ParentOf(analogBall.Get()), false);
    SetActive(spectatorOverlay.Get(), true);
    SetActive(ObjectOf(diamondCount.Get()), false);
    SetActive(pauseButton.Get(), false);
}

void HUD::UseTouchControls() {
    SetActive(ParentOf(boundsButtons.Get()), true);
    SetActive(ParentOf(boundsAnalog.Get()), true);
    usingTouchControls = true;
}

// Does nothing while time already stands still, after the level is finished, or while a pause is
// open, so repeated presses cannot stack popups.
void HUD::PauseClicked() {
    if (engine::Time::Scale() == 0) return;
    if (Game* game = Game::ST().Get(); game && game->isLevelFinished) return;
    if (isPaused) return;
    VelmorLib::Audio::SoundManager::PlaySFX("pause_toggle");
    // Must be set before OpenPopup: the callback may run inside that call and clear it through
    // resume, and the check at the end relies on this to decide whether to hide the HUD.
    isPaused = true;
    // The popup runs on the process-wide manager: this object is hidden from here on.
    VelmorLib::Popup::PopupManager::Get().OpenPopup(
        pausePopup, VelmorLib::Popup::PopupManager::kOrdinaryLayer,
        [self = RefTo<HUD>()](VelmorLib::Popup::PopupWindow* popup) {
            auto resume = [self] {
                if (HUD* hud = self.Get()) {
                    hud->isPaused = false;
                    hud->gameObject().SetActive(true);
                }
            };
            // Without a pause window nothing would ever bring the HUD back.
            if (!popup) {
                resume();
                return;
            }
            // The closure holds a Ref and not a raw pointer, because the HUD may be gone by the
            // time the popup closes; resume then does nothing.
            popup->OnClose = [resume](VelmorLib::Popup::PopupWindow&) { resume(); };
        });
    // An unknown address answers at once, and the HUD must then stay.
    if (isPaused) gameObject().SetActive(false);
}

// An empty reference gives the origin, which is no usable corner, so UpdateMobileButtons also
// tests the reference itself.
engine::Vec2 HUD::PointOf(const engine::Ref<engine::RectNode>& node) {
    return node ? node->GetWorldPivot() : engine::Vec2{};
}

// Null for an id out of range, an empty slot or an image without a RectNode.
engine::RectNode* HUD::ButtonBox(int id) const {
    if (id < 0 || id >= static_cast<int>(myButtons.size())) return nullptr;
    engine::UiImage* image = myButtons[static_cast<size_t>(id)].Get();
    return image ? image->GetComponent<engine::RectNode>() : nullptr;
}

// Picks the button whose centre is nearest, however far away, so a tap between buttons still
// counts. Squared distances are enough for comparing: offsets (30, 40) and (60, 0) give 2500 and
// 3600, and the first wins. On a tie the lower index stays; without a single box the result is -1.
int HUD::ButtonClicked(engine::Vec2 pos) const {
    int best = -1;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (int i = 0; i < static_cast<int>(myButtons.size()); ++i) {
        engine::RectNode* box = ButtonBox(i);
        if (!box) continue;
        const engine::Vec2 d = box->GetWorldRect().centre() - pos;
        const float distance = d.x * d.x + d.y * d.y;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

// With a position the stick follows the finger; without one it is let go. analogValue is what the
// race reads, analogPosition only where the knob is drawn.
void HUD::MoveAnalog(std::optional<engine::Vec2> pos) {
    engine::RectNode* bar = analogBar.Get();
    const float h = bar ? bar->size().x / 2 : 0;
    if (pos) {
        const engine::Rect world = bar ? bar->GetWorldRect() : engine::Rect{};
        const float half = world.width / 2;
        // Distance from the bar's centre in half widths. With the centre at 200 and a half width
        // of 50, x = 225 gives 0.5 and x = 300 is held at 1.
        analogValue() = half > 0 ? std::clamp((pos->x - world.centre().x) / half, -1.0f, 1.0f) : 0;
        analogPosition = analogValue();
    } else {
        // Steering stops at once while the knob glides back over several frames. The extra 0.5
        // keeps it moving near the centre, so it really arrives at 0: from 0.5 with a step of 0.1
        // it goes to 0.4. The max and min stop it from crossing over.
        analogValue() = 0;
        const float step = 5 * engine::Time::RealDelta();
        float& p = analogPosition;
        if (p > 0)
            p = std::max(p - (p + 0.5f) * step, 0.0f);
        else if (p < 0)
            p = std::min(p - (p - 0.5f) * step, 0.0f);
    }
    if (engine::UiImage* knob = analogBall.Get())
        if (auto* node = knob->GetComponent<engine::RectNode>())
            node->anchoredPosition = {h * analogPosition, 0};
    const int side = analogPosition > 0 ? 1 : (analogPosition < 0 ? -1 : 0);
    engine::UiImage* fill = analogFill.Get();
    // Pivot and fill origin change only when the knob changes side, so the fill grows outward from
    // the centre. At exactly 0 they are left alone, since the fill amount is 0 anyway.
    if (side != lastAnalogSign) {
        if (fill && side != 0) {
            if (auto* node = fill->GetComponent<engine::RectNode>())
                node->pivot = {side > 0 ? 0.0f : 1.0f, 0.5f};
            fill->fillMethod = engine::FillMethod::Horizontal;
            fill->fillOrigin = side > 0 ? engine::FillOrigin::Left : engine::FillOrigin::Right;
        }
        lastAnalogSign = side;
    }
    if (fill) fill->fillAmount = std::abs(analogPosition);
}

// Lets go of button and stick as if the fingers had lifted; 0.2 starts the button's shrinking from
// its pressed size.
void HUD::ReleaseMobileControls() {
    if (btnPressed >= 0 && btnPressed < kButtonCount) {
        buttonState()[static_cast<size_t>(btnPressed)] = ButtonState::released;
        btnSizeAnim[static_cast<size_t>(btnPressed)] = 0.2f;
    }
    btnPressed = -1;
    if (analogPressed) {
        analogPressed = false;
        MoveAnalog(std::nullopt);
    }
}

void HUD::OnDisable() {
    // Hidden (pause, powerup offer, results): a finger held now will never be seen lifting.
    ReleaseMobileControls();
    // Has to follow the release, which leaves the button at `released`; no further frame would
    // turn that into `up` while the HUD is hidden.
    buttonState().fill(ButtonState::up);
    analogValue() = 0;
}

engine::Vec2 HUD::ToCanvas(engine::Vec2 screen) const {
    return canvas_ ? canvas_->ScreenToCanvas(screen) : screen;
}

// Every state is rewritten first, so `pressed` and `released` last a single frame. A press reads
// pressed, then down while held, then released, then up.
void HUD::UpdateMobileButtons() {
    for (int i = 0; i < kButtonCount; ++i)
        buttonState()[static_cast<size_t>(i)] = i == btnPressed ? ButtonState::down : ButtonState::up;

    const int count = VelmorLib::Utils::GeneralTouch::GetTouchCount();
    // Finding the corners walks the interface tree; most frames have no touch to test.
    const engine::Vec2 buttonsCorner = count > 0 ? PointOf(boundsButtons) : engine::Vec2{};
    const engine::Vec2 analogCorner = count > 0 ? PointOf(boundsAnalog) : engine::Vec2{};
    for (int k = 0; k < count; ++k) {
        const engine::Touch touch = VelmorLib::Utils::GeneralTouch::GetTouch(k);
        const engine::Vec2 p = ToCanvas(touch.position);
        switch (touch.phase) {
            // A cancelled finger (the system took it) lets go like a lifted one, or the button
            // would stay held for the rest of the race.
            case engine::TouchPhase::Ended:
            case engine::TouchPhase::Canceled:
                // The touch id is compared so that another finger lifting does not let go of this
                // button.
                if (btnPressed >= 0 && btnTouchID == touch.id) {
                    if (btnPressed < kButtonCount) {
                        buttonState()[static_cast<size_t>(btnPressed)] = ButtonState::released;
                        btnSizeAnim[static_cast<size_t>(btnPressed)] = 0.2f;
                    }
                    btnPressed = -1;
                }
                // Moves the knob to where the finger left. With analogPressed cleared, the check
                // after the loop zeroes the value in this same frame and starts the glide back.
                if (analogPressed && analogTouchID == touch.id) {
                    MoveAnalog(p);
                    analogPressed = false;
                }
                break;
            case engine::TouchPhase::Moved:
                if (analogPressed && analogTouchID == touch.id) MoveAnalog(p);
                break;
            case engine::TouchPhase::Began:
                // Only a new touch inside the button area can press, and only while no button is
                // held. Button and stick are claimed separately, so two fingers can work them
                // together.
                if (btnPressed < 0 && boundsButtons && p.x > buttonsCorner.x && p.y < buttonsCorner.y) {
                    const int b = ButtonClicked(p);
                    if (b >= 0 && b < kButtonCount) {
                        btnPressed = b;
                        buttonState()[static_cast<size_t>(b)] = ButtonState::pressed;
                        btnTouchID = touch.id;
                        if (engine::RectNode* box = ButtonBox(b))
                            box->transform().SetLocalScale({1.2f, 1.2f, 1});
                        // Zero makes the loop below skip this button, which keeps it at 1.2 until
                        // the release starts the animation.
                        btnSizeAnim[static_cast<size_t>(b)] = 0;
                    }
                }
                if (!analogPressed && boundsAnalog && p.x < analogCorner.x && p.y < analogCorner.y) {
                    analogPressed = true;
                    analogTouchID = touch.id;
                }
                break;
            default:
                break;
        }
    }
    // Keeps the knob gliding on later frames, until value and position are both 0.
    if (!analogPressed && (analogValue() != 0 || analogPosition != 0)) MoveAnalog(std::nullopt);

    for (int i = 0; i < kButtonCount; ++i) {
        float& s = btnSizeAnim[static_cast<size_t>(i)];
        if (s == 0) continue;
        // From 0.2 with a delta of 0.02, s drops to 0.168 and the button is drawn at 1.168. The
        // max ends it at exactly 0, which restores scale 1 in that frame and is skipped from the
        // next.
        s = std::max(s - (s + 0.2f) * 4 * engine::Time::RealDelta(), 0.0f);
        if (engine::RectNode* box = ButtonBox(i)) box->transform().SetLocalScale({1 + s, 1 + s, 1});
    }
}

// Besides registering the components by name, this hands the race its sound output, so it has to
// run before race sounds can reach SoundManager.
void RegisterHudComponents(engine::ComponentRegistry& registry) {
    registry.Register<HUD>("HUD");
    registry.Register<TrophyTrailHUD>("TrophyTrailHUD");
    registry.Register<SingleLetter>("SingleLetter");
    registry.Register<ScrollableText>("ScrollableText");
    registry.Register<BillboardText>("BillboardText");
    registry.Register<SampleText>("SampleText");
    // The race plays its sounds through the interface's sound manager, which knows no race.
    RaceChannels::SetSoundOutput({
        .play = [](const std::string& name,
                   float volume) { VelmorLib::Audio::SoundManager::PlaySFX(name, volume); },
        .play3D = [](const std::string& name, const engine::Transform& at,
                     float volume) { VelmorLib::Audio::SoundManager::Play3DSFX(name, at, volume); },
    });
}

}  // namespace korvex
