// The race HUD built from its shipped template: texts, touch buttons and stick driven through
// injected touches, the progress strip and the pause guards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameRegistration.h"
#include "engine/content/ObjectTemplate.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/RichText.h"
#include "engine/ui/UiTestSupport.h"
#include "hud/HUD.h"
#include "hud/TrophyTrailHUD.h"
#include "race/Game.h"
#include "race/RaceChannels.h"
#include "race/Stickman.h"
#include "ui/popup/PausePopup.h"
#include "ui/popup/PopupManager.h"

namespace korvex::test {
namespace {

// A rank outside 1 to 8 reads as eighth: 0, 9, 11 and -1 all give the 8 with its "th". The size
// tag wraps the digit alone, so the suffix keeps the label's own size.
TEST(HudTextTest, RankShowsOneToEightAndEighthOtherwise) {
    const std::vector<std::pair<int, std::string>> cases = {
        {1, "<size=130>1</size>st"}, {2, "<size=130>2</size>nd"},  {3, "<size=130>3</size>rd"},
        {4, "<size=130>4</size>th"}, {5, "<size=130>5</size>th"},  {6, "<size=130>6</size>th"},
        {7, "<size=130>7</size>th"}, {8, "<size=130>8</size>th"},  {0, "<size=130>8</size>th"},
        {9, "<size=130>8</size>th"}, {11, "<size=130>8</size>th"}, {-1, "<size=130>8</size>th"},
    };
    for (const auto& [rank, text] : cases) EXPECT_EQ(HUD::RankToString(rank), text) << rank;
}

// Hundredths are cut off, so the clock cannot show a time the race has not reached: 59.999 reads
// 59.99, not 01:00.00. 3599.99f ends in .98 because the nearest float lies just below 3599.99.
// Minutes appear from 60 seconds on and may take three digits, as 6000 seconds does; a negative
// time reads as zero.
TEST(HudTextTest, TimeIsTruncatedNeverRoundedUp) {
    const std::vector<std::pair<float, std::string>> cases = {
        {5.437f, "05.43"}, {0, "00.00"},          {0.3f, "00.30"},   {59.999f, "59.99"},
        {60, "01:00.00"},  {65.437f, "01:05.43"}, {600, "10:00.00"}, {3599.99f, "59:59.98"},
        {-3, "00.00"},     {6000, "100:00.00"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(HUD::TimeToString(seconds), text) << seconds;
}

TEST(HudTextTest, LapsDiamondsAndHitMessage) {
    // The first argument counts finished laps, so one is added and the sum is held at the total: 0
    // of 2 reads 1/2, and 2 of 2 stays 2/2 instead of becoming 3/2.
    EXPECT_EQ(HUD::LapText(0, 2), "VOLTA 1/2");
    EXPECT_EQ(HUD::LapText(2, 2), "VOLTA 2/2") << "the lap after the last never shows";
    EXPECT_EQ(HUD::DiamondText(3, 10), "3/10<sprite index=0>");
    // A name that looks like markup shows as written and cannot restyle the banner.
    const std::string message = HUD::HitMessage("Acertou {0}\n com {1}!", "<color=red>Zé</color>", "bomba");
    // StripRichText removes live tags. The colour tags come through it unharmed, which shows that
    // the name was inserted as plain text.
    EXPECT_EQ(engine::StripRichText(message), "Acertou <color=red>Zé</color>\n com bomba!");
}

// Progress is clamped to 0..1 and then mapped to an offset from the strip's middle, (p - 0.5) *
// width, so 0.5 on a strip of 600 lands on 0. Values such as -2 and 9 stop at the ends, -300 and
// 300.
TEST(HudTextTest, ProgressHeadsSpanTheStrip) {
    EXPECT_FLOAT_EQ(HUD::ProgressX(0, 600), -300);
    EXPECT_FLOAT_EQ(HUD::ProgressX(0.5f, 600), 0);
    EXPECT_FLOAT_EQ(HUD::ProgressX(1, 600), 300);
    EXPECT_FLOAT_EQ(HUD::ProgressX(-2, 600), -300);
    EXPECT_FLOAT_EQ(HUD::ProgressX(9, 600), 300);
}

/// A runner whose progress the test sets.
class ScriptedRunner : public PlayerEntity {
public:
    // Empty, so that a refresh during a frame cannot overwrite the progress the test has just
    // assigned.
    void RefreshProgress() override {}
};

class HudTest : public UiFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(InitEngineModules());
        // The time scale is shared by the whole process and the pause tests change it, so it is
        // set both here and after teardown.
        engine::Time::SetScale(1);
    }
    void TearDown() override {
        // The base teardown goes first, so a scale that changes while it runs is overwritten by
        // the reset below.
        UiFixture::TearDown();
        engine::Time::SetScale(1);
    }

    // Builds the HUD from its template and runs one frame, so the caller gets it after its first
    // update. A test that also needs a Game makes that first, because the HUD already takes race
    // data into account during this step, such as the number of laps.
    HUD& MakeHud() {
        auto made = engine::Instantiate(engine::ObjectTemplateRef("templates/HUD"));
        EXPECT_TRUE(made.ok()) << made.error();
        Frame();
        return *made.value()->GetComponent<HUD>();
    }
    /// A race controller that never runs its start sequence: the test drives it.
    Game& MakeGame() {
        auto& o = Spawn("Game");
        // Switched off before the component is added; in the other order the Game would join an
        // active object and could begin its own start sequence.
        o.SetActive(false);
        auto* game = o.AddComponent<Game>();
        // Set by hand so that code reaching the race through Game::ST() finds this one.
        Game::ST() = game->RefTo<Game>();
        return *game;
    }
    // Gives the point to touch in order to hit an image: the centre of its world rect, converted
    // by Screen to the coordinates that touches are injected in.
    static engine::Vec2 Centre(const engine::Ref<engine::UiImage>& image) {
        return Screen(image->GetComponent<engine::RectNode>()->GetWorldRect().centre());
    }
    static ButtonState Jump() { return HUD::buttonState()[HUD::kJump]; }
};

TEST_F(HudTest, CreationShowsEighthHidesHeaderAndServesTheRaceChannels) {
    HUD& hud = MakeHud();
    EXPECT_EQ(HUD::ST().Get(), &hud);
    EXPECT_EQ(hud.myRank->text, "<size=130>8</size>th");
    EXPECT_FALSE(hud.myMainHolder->activeSelf()) << "the header waits for the start";

    // From here on the HUD is driven through the channels alone, as race code would do it, and the
    // labels are read back to see that each call arrived. Lap 0 of 3 shows as 1/3, since the
    // channel passes finished laps.
    const RaceChannels& links = RaceChannels::Get();
    links.UpdateRank(2, false);
    links.UpdateLapCount(0, 3);
    links.UpdateDiamondCount(1, 4);
    EXPECT_EQ(hud.myRank->text, "<size=130>2</size>nd");
    EXPECT_EQ(hud.myLapCount->text, "VOLTA 1/3");
    EXPECT_EQ(hud.diamondCount->text, "1/4<sprite index=0>");
    // An assertion that ends the test, because the next line calls the channel and an unset one
    // must not be called.
    ASSERT_TRUE(links.hudShowHitMessage);
    links.hudShowHitMessage("<b>Ana", "serra");
    // The name holds an opening tag without its end. Were it live, the strip would drop it and the
    // rest of the banner would turn bold.
    EXPECT_EQ(engine::StripRichText(hud.messageText->text), "Acertou <b>Ana\n com serra!");

    engine::Destroy(&hud.gameObject());
    // Destruction takes effect during a frame, so the singleton and the channels are checked after
    // one.
    Frame();
    EXPECT_FALSE(HUD::ST());
    EXPECT_FALSE(RaceChannels::Get().hudButtonState) << "nothing the HUD served outlives it";
}

// A button goes up, pressed, down, released, up, and the two edges last exactly one frame. Game
// code that polls once per frame therefore sees each edge once, however long the finger stays.
TEST_F(HudTest, TapGivesPressedThenReleasedForOneFrameEach) {
    HUD& hud = MakeHud();
    const engine::Vec2 jump = Centre(hud.myButtons[HUD::kJump]);
    engine::Input::BeginTouch(1, jump);
    Frame();
    EXPECT_EQ(Jump(), ButtonState::pressed);
    // The channel carries the state as a plain number, so callers depend on pressed keeping the
    // value 2.
    EXPECT_EQ(RaceChannels::Get().hudButtonState(HUD::kJump), 2);
    Frame();
    EXPECT_EQ(Jump(), ButtonState::down);
    engine::Input::EndTouch(1, jump);
    Frame();
    EXPECT_EQ(Jump(), ButtonState::released);
    Frame();
    EXPECT_EQ(Jump(), ButtonState::up);
    // -1 means that no button is held; it must be back before another touch can take a button.
    EXPECT_EQ(hud.btnPressed, -1);

    // A quick tap between two frames still gives both edges.
    Tap(jump);
    EXPECT_EQ(Jump(), ButtonState::released);
}

// Inside the zone a touch goes to the button with the nearest centre, even when it misses every
// disc; outside the zone distance does not count at all.
TEST_F(HudTest, NearestButtonCentreWinsInsideTheButtonZoneOnly) {
    HUD& hud = MakeHud();
    const engine::Vec2 hook = Centre(hud.myButtons[HUD::kHook]);
    // Off the hook's disc but nearer its centre than the jump's: still the hook.
    Press(hook + engine::Vec2{-70, 0});
    EXPECT_EQ(HUD::buttonState()[HUD::kHook], ButtonState::pressed);
    Release(hook);
    Frame();
    // Above the zone's corner nothing is pressed, however near a button.
    const engine::Vec2 corner = Screen(hud.boundsButtons->GetWorldPivot());
    // Touch y grows downwards, so corner.y - 5 lies five pixels above the zone, while x is still
    // the hook's own.
    Press({hook.x, corner.y - 5}, 2);
    for (int b = 0; b < HUD::kButtonCount; ++b) EXPECT_EQ(HUD::buttonState()[b], ButtonState::up) << b;
    EXPECT_EQ(hud.btnPressed, -1);
}

// The buttons follow one finger at a time. The second finger is not queued either: once the first
// lifts, the other is still resting on the hook, yet it gets nothing because its touch began while
// the buttons were taken.
TEST_F(HudTest, SecondFingerIsIgnoredAndLiftingTheFirstReleases) {
    HUD& hud = MakeHud();
    const engine::Vec2 jump = Centre(hud.myButtons[HUD::kJump]);
    const engine::Vec2 hook = Centre(hud.myButtons[HUD::kHook]);
    Press(jump, 1);
    Press(hook, 2);
    // Press steps a frame itself, so the second call has already moved the jump from pressed to
    // down.
    EXPECT_EQ(Jump(), ButtonState::down);
    EXPECT_EQ(HUD::buttonState()[HUD::kHook], ButtonState::up);
    Release(jump, 1);
    EXPECT_EQ(Jump(), ButtonState::released);
    Frame();
    EXPECT_EQ(HUD::buttonState()[HUD::kHook], ButtonState::up) << "the second finger took nothing";
    Release(hook, 2);
    EXPECT_EQ(HUD::buttonState()[HUD::kHook], ButtonState::up);
}

// The stick's value is the finger's offset from the bar's centre divided by half the bar's width,
// held to -1..1. The knob's place and the fill follow from the same value, the fill by its size
// and the side it starts from.
TEST_F(HudTest, StickClampsFollowsAndSpringsBack) {
    HUD& hud = MakeHud();
    const engine::Rect bar = hud.analogBar->GetWorldRect();
    const engine::Vec2 centre = Screen(bar.centre());
    Press(centre);
    EXPECT_TRUE(hud.analogPressed);
    // A quarter of the width is half the way from the centre to the end: (w / 4) / (w / 2) = 0.5.
    MoveTo(centre + engine::Vec2{bar.width / 4, 0});
    EXPECT_NEAR(HUD::analogValue(), 0.5f, 1e-4);
    EXPECT_NEAR(hud.analogFill->fillAmount, 0.5f, 1e-4);
    EXPECT_EQ(hud.analogFill->fillOrigin, engine::FillOrigin::Left);
    // Three widths out would be a value of 6. The finger has left the bar by far, but the stick
    // keeps following it and stops at 1.
    MoveTo(centre + engine::Vec2{bar.width * 3, 0});
    EXPECT_FLOAT_EQ(HUD::analogValue(), 1) << "clamped at the bar's end";
    EXPECT_NEAR(hud.analogBall->GetComponent<engine::RectNode>()->anchoredPosition.x, bar.width / 2, 1e-3);
    MoveTo(centre - engine::Vec2{bar.width * 3, 0});
    EXPECT_FLOAT_EQ(HUD::analogValue(), -1);
    EXPECT_EQ(hud.analogFill->fillOrigin, engine::FillOrigin::Right);
    EXPECT_EQ(RaceChannels::Get().hudAnalogValue(), -1);

    Release(centre - engine::Vec2{bar.width * 3, 0});
    EXPECT_FALSE(hud.analogPressed);
    // The value read by the race and the knob's drawn position part ways here: the runner must
    // stop being steered at once, while the knob takes some frames to return.
    Frame();
    EXPECT_EQ(HUD::analogValue(), 0) << "the value drops at once";
    EXPECT_LT(hud.analogPosition, 0) << "the knob eases back";
    EXPECT_GT(hud.analogPosition, -1);
    engine().StepFrames(30);
    // Compared for exactly 0, so the easing has to land on the centre within these frames; a tail
    // that merely gets close would leave a sliver of fill on the bar.
    EXPECT_EQ(hud.analogPosition, 0);
    EXPECT_EQ(hud.analogFill->fillAmount, 0);
}

// Buttons and stick each look for a finger on their own, so a touch taken by one is still open to
// the other where their zones overlap.
TEST_F(HudTest, OneFingerInBothZonesTakesButtonAndStick) {
    HUD& hud = MakeHud();
    // Widen the stick's zone over the buttons', as a designer might.
    hud.boundsAnalog->anchoredPosition = {1280, 430};
    const engine::Vec2 jump = Centre(hud.myButtons[HUD::kJump]);
    Press(jump);
    EXPECT_EQ(Jump(), ButtonState::pressed);
    EXPECT_TRUE(hud.analogPressed);
}

TEST_F(HudTest, HeadsFollowProgressButSkipJumps) {
    Game& game = MakeGame();
    auto& a = Spawn("Bot A");
    auto* bot = a.AddComponent<ScriptedRunner>();
    game.competitors = {bot->RefTo<PlayerEntity>()};
    HUD& hud = MakeHud();
    // The heads are made when the race starts, one per competitor, so the list must be filled and
    // the HUD must exist before this call.
    game.onGameStart();
    ASSERT_EQ(hud.dummyMinis.size(), 1u);
    EXPECT_TRUE(hud.myMainHolder->activeSelf());
    const float w = hud.progressTransform->size().x;
    engine::RectNode* head = hud.dummyMinis[0].head.Get();
    ASSERT_NE(head, nullptr);
    EXPECT_FLOAT_EQ(head->anchoredPosition.x, -w / 2);

    // Each pair is the progress set and the progress the head should show. The largest step that
    // has to be followed is 0.35, from 0.6 to 0.95; the leap from 0.95 to 9 has to be ignored, or
    // the head would snap to the end of the strip.
    const std::vector<std::pair<float, float>> steps = {
        {0.3f, 0.3f},
        {0.6f, 0.6f},
        {0.95f, 0.95f},
        // Finished: progress 11 - rank. The head stays where it was.
        {9, 0.95f}};
    for (auto [progress, shown] : steps) {
        bot->progress = progress;
        bot->hasFinished = progress > 1;
        Frame();
        // The strip's left end is -w / 2, so on a strip 600 wide a shown progress of 0.95 puts the
        // head at 270.
        EXPECT_NEAR(head->anchoredPosition.x, -w / 2 + w * shown, 1e-3) << progress;
    }
}

// Each guard is tried alone: first stopped time, then a finished race with time running again. The
// last call has both cleared and goes through, which shows that the refusals came from the guards
// and not from a popup that could not open.
TEST_F(HudTest, PauseIsRefusedWhileStoppedOrFinished) {
    Game& game = MakeGame();
    HUD& hud = MakeHud();
    hud.pausePopup = "MessageYesNo";
    engine::Time::SetScale(0);
    hud.PauseClicked();
    EXPECT_FALSE(hud.IsPaused());
    engine::Time::SetScale(1);
    game.isLevelFinished = true;
    hud.PauseClicked();
    EXPECT_FALSE(hud.IsPaused());
    EXPECT_TRUE(hud.gameObject().activeSelf());

    game.isLevelFinished = false;
    hud.PauseClicked();
    EXPECT_TRUE(hud.IsPaused());
    EXPECT_FALSE(hud.gameObject().activeSelf());
    EXPECT_TRUE(RaceChannels::Get().hudIsPaused());
    // The popup is opened over some frames, so the manager is looked at after these.
    engine().StepFrames(5);
    ASSERT_TRUE(VelmorLib::Popup::PopupManager::Instance());
    EXPECT_FALSE(VelmorLib::Popup::PopupManager::Instance()->loadedPopups().empty());
}

// PauseClicked hides the HUD before the popup is known to exist. If the popup cannot be opened,
// the HUD must return by itself, since there is no window whose closing would bring it back.
TEST_F(HudTest, PauseWithoutAPauseWindowComesBack) {
    HUD& hud = MakeHud();
    hud.pausePopup = "No Such Popup";
    hud.PauseClicked();
    engine().StepFrames(5);
    EXPECT_FALSE(hud.IsPaused());
    EXPECT_TRUE(hud.gameObject().activeSelf());
}

/// The pause popup the HUD opened, once it is loaded.
VelmorLib::Popup::PausePopup* OpenPausePopup() {
    auto* manager = VelmorLib::Popup::PopupManager::Instance().Get();
    if (!manager) return nullptr;
    // A popup may still be listed after it has closed, so being listed is not enough: isOpen
    // decides. The two rounds below depend on this to tell the old popup from the new one.
    for (const auto& popup : manager->loadedPopups())
        if (auto* pause = dynamic_cast<VelmorLib::Popup::PausePopup*>(popup.Get()); pause && pause->isOpen)
            return pause;
    return nullptr;
}

TEST_F(HudTest, PauseButtonAndEscapeStopTheRaceUntilThePopupCloses) {
    Game& game = MakeGame();
    HUD& hud = MakeHud();
    // The header with the button shows when the race starts.
    game.onGameStart();
    Frame();
    // Half speed instead of 1, so that restoring the earlier speed can be told apart from a plain
    // reset to normal.
    engine::Time::SetScale(0.5f);
    auto* button = hud.pauseButton->GetComponent<engine::RectNode>();
    ASSERT_NE(button, nullptr);
    const engine::Vec2 centre = Screen(button->GetWorldRect().centre());

    // Once by the button, once by Escape; each closed by another way.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "button" : "Escape");
        if (round == 0) {
            Tap(centre);
        } else {
            engine::Input::InjectKey(engine::Key::Escape, true);
            Frame();
            engine::Input::InjectKey(engine::Key::Escape, false);
        }
        EXPECT_TRUE(hud.IsPaused());
        EXPECT_FALSE(hud.gameObject().activeSelf());
        // Loading takes a varying number of frames, so this waits for the popup but gives up after
        // five.
        for (int i = 0; i < 5 && !OpenPausePopup(); ++i) Frame();
        VelmorLib::Popup::PausePopup* popup = OpenPausePopup();
        ASSERT_NE(popup, nullptr) << "\"Pause Popup\" opened through the popup manager";
        // One more frame with the popup open. Escape both opens and closes it, so a press still
        // counted as new here would shut it again at once.
        Frame();
        EXPECT_EQ(engine::Time::Scale(), 0) << "the race stands still";
        EXPECT_TRUE(OpenPausePopup()) << "the press that opened it does not close it";

        if (round == 0) {
            popup->PauseClose();
        } else {
            engine::Input::InjectKey(engine::Key::Escape, true);
            Frame();
            engine::Input::InjectKey(engine::Key::Escape, false);
        }
        Frame();
        EXPECT_FLOAT_EQ(engine::Time::Scale(), 0.5f) << "it runs on at the speed it had";
        EXPECT_FALSE(hud.IsPaused());
        EXPECT_TRUE(hud.gameObject().activeSelf());
        // Lets the first round's popup finish closing; otherwise the next round could find that
        // one and pass without opening its own.
        for (int i = 0; i < 30 && OpenPausePopup(); ++i) Frame();
    }
}

// The clock follows game time until the race itself is finished, not until the runner stops being
// steered. After that it shows the stored finish time: 06.75, although game time has moved on to
// 9.
TEST_F(HudTest, TimerRunsThroughARunOutAndShowsTheFinishOnceOver) {
    Game& game = MakeGame();
    auto& runner = Spawn("Player");
    game.mainPlayer = runner.AddComponent<Stickman>()->RefTo<Stickman>();
    HUD& hud = MakeHud();
    // The test owns the clock: if a frame of 1/60 s were added to it, 5.25 would already read
    // 05.26.
    Game::gameTime() = 5.25f;
    // A jump trigger before the line: the runner is in its run-out, the race is not over.
    game.mainPlayer->FinishJump();
    Frame();
    EXPECT_EQ(hud.myTime->text, "05.25");
    Game::gameTime() = 6.5f;
    Frame();
    EXPECT_EQ(hud.myTime->text, "06.50");
    game.isLevelFinished = true;
    game.finishTime = 6.75f;
    Game::gameTime() = 9;
    Frame();
    EXPECT_EQ(hud.myTime->text, "06.75");
}

TEST_F(HudTest, HidingLetsGoOfHeldControls) {
    HUD& hud = MakeHud();
    Press(Centre(hud.myButtons[HUD::kJump]));
    Frame();
    EXPECT_EQ(Jump(), ButtonState::down);
    // No frame is run after this call, so the release must happen inside it. A hidden HUD that
    // kept the state would leave the jump held while the finger is still on the glass.
    RaceChannels::Get().hudSetVisible(false);
    EXPECT_EQ(Jump(), ButtonState::up);
    EXPECT_EQ(hud.btnPressed, -1);
}

TEST_F(HudTest, LapCountHiddenWhenOneCrossingFinishes) {
    Game& game = MakeGame();
    // Set before the HUD is made, which decides at creation whether a lap counter makes sense.
    game.totalLaps = 0;
    HUD& hud = MakeHud();
    EXPECT_FALSE(hud.myLapCount->gameObject().activeSelf());
}

TEST_F(HudTest, DamageFlashFadesOutCompletely) {
    HUD& hud = MakeHud();
    RaceChannels::Get().hudActivateDamageOverlay();
    EXPECT_EQ(hud.damageOverlay->color, (engine::Color{1, 1, 1, 1}));
    Frame();
    // At 3 per second one frame takes 3 / 60 = 0.05, leaving 0.95.
    EXPECT_NEAR(hud.damageOverlay->color.a, 1 - 3.0f / 60, 1e-3) << "a twentieth per 60 Hz frame";
    engine().StepFrames(180);
    EXPECT_EQ(hud.damageOverlay->color.a, 0) << "gone, so no longer drawn over the race";
}

TEST_F(HudTest, SpectatorModeHidesTheControls) {
    HUD& hud = MakeHud();
    hud.SetSpectatorMode();
    for (const auto& button : hud.myButtons) EXPECT_FALSE(button->gameObject().activeSelf());
    // The knob's parent must be off, which takes whatever hangs under it along.
    EXPECT_FALSE(hud.analogBall->gameObject().parent()->activeSelf());
    EXPECT_TRUE(hud.spectatorOverlay->activeSelf());
    EXPECT_FALSE(hud.diamondCount->gameObject().activeSelf());
    EXPECT_FALSE(hud.pauseButton->activeSelf());
}

TEST_F(HudTest, TrophyTrailShowsTheNameAsTypedAndTheBadgeOnlyWhenSomethingIsNew) {
    auto& canvas = MakeCanvas();
    auto& o = Spawn("Trophies", &canvas.gameObject());
    auto* trail = o.AddComponent<TrophyTrailHUD>();
    auto* name = Spawn("Name", &o).AddComponent<engine::Label>();
    auto* value = Spawn("Value", &o).AddComponent<engine::Label>();
    auto& badge = Spawn("Badge", &o);
    // Without a template the label and badge references have to be linked by hand before the first
    // frame uses them.
    trail->nameText = name->RefTo<engine::Label>();
    trail->trophyValueText = value->RefTo<engine::Label>();
    trail->notificationObject = badge.RefTo();
    trail->currentTrophyValue = 120;
    Frame();
    EXPECT_EQ(name->text, "") << "no backend, no name";
    EXPECT_EQ(value->text, "120");
    EXPECT_FALSE(badge.activeSelf());

    TrophyTrailHUD::loggedPlayerDisplayName() = [] { return std::optional<std::string>("<size=500>Zé"); };
    trail->notificationValue = 2;
    Frame();
    // The source of the name is static, so it is cleared as soon as the frame has used it; left
    // set, it would give later tests a player name.
    TrophyTrailHUD::loggedPlayerDisplayName() = {};
    EXPECT_EQ(engine::StripRichText(name->text), "<size=500>Zé");
    EXPECT_TRUE(badge.activeSelf());
}

}  // namespace
}  // namespace korvex::test
