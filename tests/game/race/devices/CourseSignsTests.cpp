/*
 * Checks how boost pads and arrows turn round and show or hide when a key is taken, and what that
 * means for a runner. The first tests raise the taken event by hand on a key or a dispenser and
 * read scale, sprite flip and active state directly. The last one sends a real runner back over a
 * pad, with and without the event, and looks for the boost. Signs come from the shipped templates,
 * except for one pad built by hand to test its sprite flip.
 */
#include "race/devices/CourseSigns.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/content/ObjectTemplate.h"
#include "engine/sprites/SpriteRenderer.h"
#include "game/race/RunnerScene.h"
#include "game/race/devices/DeviceFixture.h"
#include "race/devices/Key.h"
#include "race/devices/KeyDispenser.h"
#include "support/CaseName.h"

namespace korvex::test {
namespace {

// Reports a failed load with EXPECT because gtest's fatal assertions need a function that returns
// void, and this one returns a reference.
template <typename T>
T& FromTemplate(const std::string& address, engine::Vec2 at) {
    auto made = engine::Instantiate(engine::ObjectTemplateRef(address), at, 0);
    EXPECT_TRUE(made) << (made ? "" : made.error());
    return *made.value()->GetComponent<T>();
}

// One row of the table: the settings, then the expected result. In the rows below, a sign turns
// exactly when its direction is not fixed, is hidden before the key only if it serves backwards,
// and is hidden after it only if it serves forward.
struct SignCase {
    Alignment alignment;
    bool fixedDirection;
    bool shownBefore;
    bool turns;
    bool shownAfter;
};

class SignRevert : public DeviceFixture, public ::testing::WithParamInterface<SignCase> {};

// Pads mirror their scale and arrows their sprite; what shows depends on the way it serves.
TEST_P(SignRevert, TurnsAndShowsForTheWayBack) {
    const SignCase& c = GetParam();
    Key* key = Spawn("Key").AddComponent<Key>();
    Boost& pad = FromTemplate<Boost>("templates/devices/BoostPad", {0, 0});
    Arrow& arrow = FromTemplate<Arrow>("templates/devices/Arrow", {3, 0});
    for (auto* alignment : {&pad.alignment, &arrow.alignment}) *alignment = c.alignment;
    pad.fixedDirection = arrow.fixedDirection = c.fixedDirection;
    ASSERT_TRUE(arrow.mySR);
    // Visibility is read after a first frame, with alignment and direction already set.
    FrameAt(0);
    EXPECT_EQ(pad.gameObject().activeSelf(), c.shownBefore);
    EXPECT_EQ(arrow.gameObject().activeSelf(), c.shownBefore);

    // No frame runs between the event and the checks, so the signs must change inside the
    // callback. A hidden backwards sign has to react too, since this is what shows it.
    InvokeCallbacks(key->onKeyTaken);
    EXPECT_FLOAT_EQ(pad.transform().localScale().x, c.turns ? -1.0f : 1.0f);
    EXPECT_EQ(arrow.mySR->flipX, c.turns);
    EXPECT_EQ(pad.gameObject().activeSelf(), c.shownAfter);
    EXPECT_EQ(arrow.gameObject().activeSelf(), c.shownAfter);

    InvokeCallbacks(key->onKeyTaken);
    // A turning pad goes 1, -1, 1; a fixed one stays at 1 throughout, so the same check fits every
    // row.
    EXPECT_FLOAT_EQ(pad.transform().localScale().x, 1) << "a second taken event turns it again";
}

INSTANTIATE_TEST_SUITE_P(, SignRevert,
                         ::testing::Values(SignCase{Alignment::both, false, true, true, true},
                                           SignCase{Alignment::both, true, true, false, true},
                                           SignCase{Alignment::forward, false, true, true, false},
                                           SignCase{Alignment::backwards, false, false, true, true},
                                           SignCase{Alignment::backwards, true, false, false, true}),
                         [](const auto& info) {
                             const auto& p = info.param;
                             // Both and backwards appear twice in the table, so the suffix keeps
                             // the case names unique.
                             return CaseName(Words(p.alignment) +
                                             (p.fixedDirection ? " fixed direction" : ""));
                         });

TEST_F(DeviceFixture, PadsAlsoTurnWithTheKeyDispenser) {
    KeyDispenser* dispenser = Spawn("Dispenser").AddComponent<KeyDispenser>();
    Boost& pad = FromTemplate<Boost>("templates/devices/BoostPad", {0, 0});
    FrameAt(0);
    InvokeCallbacks(dispenser->onKeyTaken);
    EXPECT_FLOAT_EQ(pad.transform().localScale().x, -1);
}

TEST_F(DeviceFixture, AFlippedPadSpriteBecomesANegativeScale) {
    engine::GameObject& object = Spawn("Pad");
    object.AddComponent<engine::SpriteRenderer>()->flipX = true;
    Boost* pad = object.AddComponent<Boost>();
    // Read straight after the component is added, with no frame in between. The renderer must
    // exist with its flip set before that, because the pad takes the flip over as it is added.
    EXPECT_FLOAT_EQ(object.transform().localScale().x, -1);
    EXPECT_FALSE(pad->mySR->flipX) << "the scale alone carries the direction";
}

// Through the real physics: a runner heading back takes a pad only once the key has turned it.
class RevertedPad : public RunnerScene, public ::testing::WithParamInterface<bool> {};

TEST_P(RevertedPad, PushesRunnersHeadingBack) {
    const bool keyTaken = GetParam();
    Ground(-40, 40);
    Key* key = Spawn("Key").AddComponent<Key>();
    FromTemplate<Boost>("templates/devices/BoostPad", {-6, 0});
    Stickman& r = Runner({0, 0.1f});
    // Lets the runner settle on the ground before the event and the input.
    Frames(20);
    if (keyTaken) InvokeCallbacks(key->onKeyTaken);
    r.MovementInput(-1);
    // The pad is at x -6, so the run to -9 crosses it in both cases; only the event differs.
    FramesUntil([&] { return Feet(r).x < -9; }, 300);
    EXPECT_EQ(r.tookMapBoost, keyTaken);
    EXPECT_EQ(Count("green_boost"), keyTaken ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(, RevertedPad, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "KeyTaken" : "KeyNotTaken");
});

}  // namespace
}  // namespace korvex::test
