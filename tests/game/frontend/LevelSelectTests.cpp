// The world map of the shipped game, driven by taps: which levels it offers and how, and what
// a tap on one starts.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/ObjectTemplate.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"
#include "frontend/LevelSelect.h"
#include "game/frontend/FrontendScreenFixture.h"
#include "persistence/settings/KorvexSettings.h"

namespace korvex::test {
namespace {

using VelmorLib::LevelSelect;
using VelmorLib::LSLevel;
using VelmorLib::Saving::LevelData;

// The scene name of levels/world2/level3.scene.json.
constexpr const char* kWorld2Level3 = "Level 2-3";

class LevelSelectScreen : public FrontendScreenFixture {
protected:
    // Loads the scene and takes its live LevelSelect. Whatever the screen reads as it opens, such
    // as the save and OpenOnWorld, has to be set before this call.
    void Open() {
        LoadInBackground("Level Select");
        // Taken anew on each call, because the previous screen goes away with its scene.
        screen_ = LevelSelect::ST().Get();
        ASSERT_NE(screen_, nullptr);
        // The pages cross-fade in; a tap lands once the level page takes touches.
        engine().StepFrames(30);
    }

    // Finds the grid by the world index it carries, as the order of the found objects is not
    // relied on. A missing grid is recorded as a failure without ending the test, so callers still
    // have to handle null.
    LevelGroupUI* Group(int world) {
        std::vector<LevelGroupUI*> groups = engine::FindObjectsOfType<LevelGroupUI>();
        for (LevelGroupUI* group : groups)
            if (group->world == world) return group;
        ADD_FAILURE() << "no level grid for world " << world;
        return nullptr;
    }
    /// The button showing level `level` of `world`, or null when the grid has none.
    LSLevel* Button(int world, int level) {
        // Matches on the number the player sees, which is one above the index: level 2 is the
        // button reading "3". A missing number records no failure here and is left to the caller.
        LevelGroupUI* group = Group(world);
        if (!group) return nullptr;
        for (auto& button : group->levelUis)
            if (button && button->myNumber && button->myNumber->text == std::to_string(level + 1))
                return button.Get();
        return nullptr;
    }
    static LevelData Unlocked(bool finished = false) {
        LevelData data;
        data.unlocked = true;
        data.finished = finished;
        return data;
    }

    // Valid from Open until its scene is left.
    LevelSelect* screen_ = nullptr;
};

TEST_F(LevelSelectScreen, TappingAnUnlockedLevelStartsItsRaceWithTheHandOver) {
    // World 1, level 2 counted from zero, which is the scene named "Level 2-3".
    Save().SetLevelData(1, 2, Unlocked());
    LevelSelect::OpenOnWorld() = 1;
    Open();
    EXPECT_EQ(LevelSelect::OpenOnWorld(), -1) << "used once";
    EXPECT_EQ(screen_->worldTitle->text, "Deserto Escaldante");

    LSLevel* third = Button(1, 2);
    ASSERT_NE(third, nullptr);
    Tap(third->gameObject());
    ASSERT_TRUE(WaitForRace());
    EXPECT_EQ(scene().name(), kWorld2Level3);
    EXPECT_EQ(LevelSelect::ST().Get(), nullptr) << "the level select is gone with its scene";
    // The fixture starts with both flags true and both indexes at -7, so these four values pass
    // because the tap wrote each of them.
    EXPECT_FALSE(LevelHandOver::Challenge());
    EXPECT_FALSE(LevelHandOver::SpectatorMode());
    EXPECT_EQ(LevelHandOver::WorldIndex(), 1);
    EXPECT_EQ(LevelHandOver::LevelIndex(), 2);
}

TEST_F(LevelSelectScreen, ALockedLevelRefusesAndHintsForFourSeconds) {
    Open();
    // The save is as Initialize made it, with nothing unlocked by the test, and the second level
    // is locked in it.
    LSLevel* second = Button(0, 1);
    ASSERT_NE(second, nullptr);
    Tap(second->gameObject());
    // One second: time for the bubble to fade in, and for a wrongly started scene change to show.
    engine().StepFrames(60);
    EXPECT_EQ(scene().name(), "Level Select");
    EXPECT_EQ(LevelHandOver::WorldIndex(), -7) << "nothing handed over";
    EXPECT_TRUE(screen_->tooltipOpen);
    EXPECT_EQ(screen_->tooltipText->text, LevelSelect::kLockedHint);
    auto* bubble = Get<engine::CanvasGroup>("Interface/Tooltip");
    ASSERT_NE(bubble, nullptr);
    EXPECT_GT(bubble->alpha, 0.9f);

    // A second tap while it shows does not start another hint.
    Tap(second->gameObject());
    // With a hint of four seconds this is 180 frames. Together with the 60 before and the second
    // tap it comes to just over four seconds since the first tap, so the hint has closed. Had the
    // second tap restarted it, about three seconds would have passed and it would still be open.
    engine().StepFrames(static_cast<int>((LevelSelect::kTooltipSeconds - 1) * 60));
    EXPECT_FALSE(screen_->tooltipOpen);
    // The hint is closed at this point, but the bubble needs more frames to fade out.
    engine().StepFrames(60);
    EXPECT_LT(bubble->alpha, 0.1f);
}

TEST_F(LevelSelectScreen, EveryWorldShowsEachOfItsLevelsOnce) {
    Open();
    const KorvexSettings& settings = *KorvexSettings::GetDefaultSettings();
    for (int w = 0; w < settings.WorldCount(); ++w) {
        const WorldSO& world = *settings.GetWorld(w);
        LevelGroupUI* group = Group(w);
        ASSERT_NE(group, nullptr);
        // The count and the search below prove "once" together: as many buttons as levels, and
        // each number found, leaves no room for a duplicate.
        EXPECT_EQ(static_cast<int>(group->levelUis.size()), world.LevelCount()) << world.worldName;
        for (int l = 0; l < world.LevelCount(); ++l)
            EXPECT_NE(Button(w, l), nullptr) << world.worldName << " level " << l + 1;
    }
}

TEST_F(LevelSelectScreen, OpensOnTheAskedWorldOnceAndPagesBetweenWorldsAndLevels) {
    LevelSelect::OpenOnWorld() = 1;
    Open();
    EXPECT_TRUE(screen_->selectingLevel);
    EXPECT_EQ(screen_->levelCaroussel->GetSelectedValue(), 1);

    auto* worldsButton = scene().Find("Interface/Level Page/Worlds");
    ASSERT_NE(worldsButton, nullptr);
    Tap(*worldsButton);
    // Lets the pages finish cross-fading, so that the alphas below are at their ends and the next
    // tap lands on the world page.
    engine().StepFrames(30);
    EXPECT_FALSE(screen_->selectingLevel);
    EXPECT_EQ(screen_->worldTitle->text, LevelSelect::kChooseWorldTitle);
    EXPECT_EQ(screen_->worldCaroussel->GetSelectedValue(), 1) << "the world page opened on the same world";
    EXPECT_LT(screen_->levelCanvas->alpha, 0.01f);
    EXPECT_GT(screen_->worldCanvas->alpha, 0.99f);

    // The first world's card, one page to the left.
    auto* left = scene().Find("Interface/World Page/Left");
    ASSERT_NE(left, nullptr);
    Tap(*left);
    // Gives the carousel time to slide to the first card before it is tapped.
    engine().StepFrames(40);
    // The cards are found in no promised order, so the right one is picked by the world it refers
    // to.
    std::vector<WorldUI*> cards = engine::FindObjectsOfType<WorldUI>();
    WorldUI* first = nullptr;
    for (WorldUI* card : cards)
        if (card->world == KorvexSettings::GetDefaultSettings()->GetWorld(0)) first = card;
    ASSERT_NE(first, nullptr);
    Tap(first->icon->gameObject());
    engine().StepFrames(30);
    EXPECT_TRUE(screen_->selectingLevel);
    EXPECT_EQ(screen_->levelCaroussel->GetSelectedValue(), 0);
    EXPECT_EQ(screen_->worldTitle->text, "Vale Verde");

    // The next visit opens on the first world again.
    engine().SetActiveScene(std::make_unique<engine::Scene>("Elsewhere"));
    engine().StepFrames(1);
    Open();
    EXPECT_EQ(screen_->levelCaroussel->GetSelectedValue(), 0);
}

TEST_F(LevelSelectScreen, TheBackButtonLeadsToTheMainMenu) {
    Open();
    auto* back = scene().Find("Interface/Top/Back");
    ASSERT_NE(back, nullptr);
    Tap(*back);
    EXPECT_TRUE(WaitForScene("Main Menu")) << scene().name();
    // Still the fixture's starting value, which a started level would have overwritten.
    EXPECT_EQ(LevelHandOver::WorldIndex(), -7) << "no level was started";
}

TEST_F(LevelSelectScreen, PagesFadeWithoutOvershootOnALongFrame) {
    Open();
    // A frame of a whole second: the unclamped rule would move 30 times the gap.
    screen_->GoToWorldSelection();
    // One step of a full second instead of 1/60. From alpha 0 towards 1, a move of 30 times the
    // gap would give 30; held to the gap itself it lands on exactly 1, and the other page on 0.
    engine().Step(1.0f);
    EXPECT_FLOAT_EQ(screen_->worldCanvas->alpha, 1);
    EXPECT_FLOAT_EQ(screen_->levelCanvas->alpha, 0);
    for (auto& background : screen_->backgroundImages) {
        ASSERT_TRUE(background);
        EXPECT_GE(background->color.a, 0);
        EXPECT_LE(background->color.a, 1);
    }
}

TEST_F(LevelSelectScreen, TheBalanceFollowsTheSave) {
    Save().currency = 1234;
    Open();
    // The text is brought up to date by a frame, so one is stepped after each change. 1234 less 34
    // gives the 1200 below.
    engine().StepFrames(1);
    EXPECT_EQ(screen_->coinsText->text, "1234 <sprite=3>");
    Save().AddToDefaultCurrency(-34);
    engine().StepFrames(1);
    EXPECT_EQ(screen_->coinsText->text, "1200 <sprite=3>");
}

// How one button shows a record, through the shipped button template.
class LevelButtonLook : public FrontendScreenFixture {};

// Feeds one button a series of records through SetLevel. Since the button is reused, each call
// must also undo what the last one showed: the middle star is on in "finished first" and off again
// in "finished third".
TEST_F(LevelButtonLook, ShowsLockMedalAndStarsFromTheRecord) {
    auto& canvas = Spawn("Canvas");
    canvas.AddComponent<engine::Canvas>();
    auto made = engine::Instantiate(engine::ObjectTemplateRef("templates/frontend/LevelButton"), &canvas);
    ASSERT_TRUE(made.ok()) << made.error();
    auto* button = made.value()->GetComponent<LSLevel>();
    ASSERT_NE(button, nullptr);
    ASSERT_EQ(button->starImages.size(), 3u);
    // The table below uses medal indexes 0 to 3, so four entries are needed before it is read.
    ASSERT_EQ(button->medalSprites.size(), 4u);

    struct Case {
        const char* name;
        bool unlocked, finished;
        std::optional<std::string> position;
        std::array<bool, 3> stars;
        int medal;  // shown medal, when finished
    };
    // "Position" is a place counted from zero, held as text, and is clamped to the medals 0 to 3.
    // "2" gives medal 2, "-4" gives 0, and a missing place counts as 10 and gives 3, as does
    // "2nd", which is no number.
    const Case cases[] = {
        {"locked", false, false, std::nullopt, {}, 3},
        {"unlocked, not finished: no medal nor stars", true, false, "0", {true, false, false}, 0},
        {"finished without a place: the clamp of 10", true, true, std::nullopt, {false, false, false}, 3},
        {"finished first", true, true, "0", {true, true, true}, 0},
        {"finished third", true, true, "2", {true, false, true}, 2},
        {"a place below the first clamps to it", true, true, "-4", {false, true, false}, 0},
        {"a place that is no number", true, true, "2nd", {false, false, true}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelData record;
        record.unlocked = c.unlocked;
        record.finished = c.finished;
        record.ranking = c.stars;
        if (c.position) record.SetData("Position", *c.position);
        button->SetLevel(4, record);
        EXPECT_EQ(button->myNumber->text, "5");
        EXPECT_EQ(button->myImage->color, (c.unlocked ? button->levelOn : button->levelOff).color);
        EXPECT_EQ(button->medal->gameObject().activeSelf(), c.finished);
        // The medal is hidden on an unfinished level, so the medal column of the first two rows is
        // not used.
        if (c.finished)
            EXPECT_EQ(button->medal->color, button->medalSprites[static_cast<size_t>(c.medal)].color);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(button->starImages[i]->gameObject().activeSelf(), c.finished) << "star " << i;
            // The colour is checked on hidden stars too: the second row has its first star earned
            // but not shown.
            EXPECT_EQ(button->starImages[i]->color, (c.stars[i] ? button->starOn : button->starOff).color)
                << "star " << i;
        }
    }
}

}  // namespace
}  // namespace korvex::test
