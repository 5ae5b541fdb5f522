// The result card's redraw, on the shipped finish card and on a card with every widget.
#include "ui/results/ResultCard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/content/ObjectTemplate.h"
#include "game/support/ShippedContentFixture.h"

namespace korvex::test {
namespace {

TEST(ResultCardTime, MinutesSecondsHundredthsTruncated) {
    const std::vector<std::pair<float, std::string>> cases = {
        {0, "00:00:00"},       {5.437f, "00:05:43"}, {0.3f, "00:00:30"}, {65.437f, "01:05:43"},
        {59.999f, "00:59:99"}, {-3, "00:00:00"},     {NAN, "00:00:00"},  {1e9f, "99:59:99"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(CompetitorPostGameFrame::CardTime(seconds), text) << seconds;
}

// A test either builds a card by hand with FullCard or instantiates the shipped template, then
// compares the text, sprites and active states that UpdateUI leaves behind.
class ResultCardTest : public ShippedContentFixture {
protected:
    /// A card with every widget the redraw writes, each on its own child.
    CompetitorPostGameFrame& FullCard() {
        engine::GameObject& root = Spawn("Card");
        auto* card = root.AddComponent<CompetitorPostGameFrame>();
        // Spawns a child under the card's root and returns a typed reference to its new label, the
        // form the card's members hold. A separate child per widget lets the redraw hide one
        // without hiding another.
        auto label = [&](const char* name) {
            return Spawn(name, &root).AddComponent<engine::Label>()->RefTo<engine::Label>();
        };
        auto image = [&](const char* name) {
            return Spawn(name, &root).AddComponent<engine::UiImage>()->RefTo<engine::UiImage>();
        };
        card->rankText = label("Rank");
        card->nameText = label("Name");
        card->diamondsText = label("Diamonds");
        card->timeText = label("Time");
        card->bestTimeText = label("Best");
        card->trophiesText = label("Trophies");
        card->medalImage = image("Medal");
        card->backgroundImage = image("Background");
        card->medalArea = Spawn("Medal Area", &root).RefTo();
        card->trophiesContainer = Spawn("Trophy Box", &root).RefTo();
        card->starsContainer = Spawn("Star Box", &root).RefTo();
        for (size_t i = 0; i < card->starImages.size(); ++i) card->starImages[i] = image("Star");
        // Short distinct names instead of real sprite paths, so a comparison tells which of them
        // the redraw picked.
        card->goldMedal = "gold";
        card->silverMedal = "silver";
        card->bronzeMedal = "bronze";
        card->woodMedal = "wood";
        card->empty = "none";
        card->starOn = "on";
        card->starOff = "off";
        return *card;
    }
};

TEST_F(ResultCardTest, RedrawFollowsTheDataMembers) {
    CompetitorPostGameFrame& card = FullCard();
    // Rank counts from zero, so 0 reads as 1st and takes the gold medal.
    card.rank = 0;
    card.isPlayer = true;
    card.diamonds = 3;
    card.totalDiamonds = 7;
    card.time = 65.437f;
    card.bestTime = 61;
    card.trophiesWon = 12;
    card.showStars = true;
    card.starsCollected = {true, false, true};
    card.UpdateUI();
    EXPECT_EQ(card.rankText->text, "1<size=40>st");
    EXPECT_EQ(card.diamondsText->text, "3/7<sprite index=0>");
    EXPECT_TRUE(card.diamondsText->gameObject().activeSelf());
    EXPECT_EQ(card.timeText->text, "01:05:43");
    EXPECT_EQ(card.bestTimeText->text, "01:01:00");
    EXPECT_EQ(card.medalImage->sprite, "gold");
    EXPECT_FLOAT_EQ(card.medalImage->transform().localScale().x, 1);
    EXPECT_EQ(card.backgroundImage->color, card.playerBackground);
    EXPECT_EQ(card.trophiesText->text, "+12");
    EXPECT_TRUE(card.trophiesContainer->activeSelf());
    EXPECT_TRUE(card.starsContainer->activeSelf());
    EXPECT_EQ(card.starImages[0]->sprite, "on");
    EXPECT_EQ(card.starImages[1]->sprite, "off");

    // A competitor past the medals, still running, who lost trophies.
    card.rank = 5;
    card.isPlayer = false;
    card.stillRunning = true;
    card.trophiesWon = -3;
    card.showStars = false;
    // The second redraw runs on the same card, so UpdateUI has to undo what the first one showed:
    // hide widgets, empty the best time and shrink the medal image from 1 to 0.75.
    card.UpdateUI();
    EXPECT_EQ(card.rankText->text, "6<size=40>th");
    EXPECT_FALSE(card.diamondsText->gameObject().activeSelf());
    EXPECT_FALSE(card.medalArea->activeSelf());
    EXPECT_EQ(card.medalImage->sprite, "none");
    EXPECT_FLOAT_EQ(card.medalImage->transform().localScale().x, 0.75f);
    // The time member still holds 65.437, but the running text takes its place.
    EXPECT_EQ(card.timeText->text, "Correndo...");
    EXPECT_EQ(card.bestTimeText->text, "");
    EXPECT_EQ(card.backgroundImage->color, card.competitorBackground);
    EXPECT_EQ(card.trophiesText->text, "-3");
    EXPECT_FALSE(card.starsContainer->activeSelf());

    // No change in trophies hides the box instead of showing a zero. Rank 2 is third place, so the
    // medal sprite cleared above comes back as bronze.
    card.trophiesWon = 0;
    card.rank = 2;
    card.UpdateUI();
    EXPECT_FALSE(card.trophiesContainer->activeSelf());
    EXPECT_EQ(card.medalImage->sprite, "bronze");
    EXPECT_EQ(card.rankText->text, "3<size=40>rd");
}

// Loads the real template, so a widget that the template fails to connect shows up as a null
// reference before UpdateUI runs.
TEST_F(ResultCardTest, TheShippedFinishCardWiresItsWidgets) {
    auto made = engine::Instantiate(engine::ObjectTemplateRef("templates/ui/FinishCard"), nullptr);
    ASSERT_TRUE(made) << made.error();
    auto* card = made.value()->GetComponent<CompetitorPostGameFrame>();
    ASSERT_NE(card, nullptr);
    // FullCard leaves playerImage unset, so the head sprite is covered by this test alone.
    EXPECT_TRUE(card->rankText && card->nameText && card->timeText && card->playerImage &&
                card->backgroundImage);
    card->rank = 1;
    card->playerName = "Ana";
    card->time = 12.5f;
    card->playerHead = "skins/head.png";
    card->UpdateUI();
    EXPECT_EQ(card->rankText->text, "2<size=40>nd");
    EXPECT_EQ(card->nameText->text, "Ana");
    EXPECT_EQ(card->timeText->text, "00:12:50");
    EXPECT_EQ(card->playerImage->sprite, "skins/head.png");
}

}  // namespace
}  // namespace korvex::test
