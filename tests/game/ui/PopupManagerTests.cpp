/*
 * Opens popups through the manager and follows them from request to release, then checks the blur
 * drawn behind them. Requests run inside routines on helper components, so a test opens, steps a
 * frame, and only then reads the popup that came back. Closing happens in stages: isOpen drops at
 * once, inScene drops when the close animation ends, and the object is destroyed a frame later.
 * Raw popup pointers are therefore good only until the frames after a close have run. The last
 * tests cover the blur on plain images and its texture's life under a headless renderer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Routine.h"
#include "engine/core/Time.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTestSupport.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiTestSupport.h"
#include "game/ui/InterfaceTestSupport.h"
#include "support/LogCapture.h"
#include "ui/popup/BlurRenderer.h"
#include "ui/popup/PopupManager.h"

namespace korvex::test {
namespace {

using VelmorLib::Popup::PopupManager;
using VelmorLib::Popup::PopupWindow;
using VelmorLib::Popup::YesNoPopup;
using VelmorLib::Popup::YesNoPopupResponse;

/// Runs open requests the way callers do: inside its own routine, keeping what each returned.
class PopupOpener : public engine::Component {
public:
    // Filled in by the routine through a pointer, so it must not move in memory while the request
    // is pending. done tells a request that finished without a popup from one still waiting, as
    // popup is null in both.
    struct Request {
        bool done = false;
        PopupWindow* popup = nullptr;
    };
    std::vector<Request> requests;

    Request& Open(std::string address, int layer) {
        // Both the running routine and the caller hold the address of an element, so the vector
        // must not reallocate. Room for 8 means one opener can take at most 8 requests in its
        // life; a ninth would leave the earlier references dangling. Raise the number before
        // opening more in one test.
        requests.reserve(8);
        Request& request = requests.emplace_back();
        // The lambda captures nothing and takes everything as parameters: a coroutine copies its
        // parameters into its own frame, while captures would die with the temporary lambda at the
        // first suspension.
        StartRoutine([](std::string a, int l, Request* r) -> engine::Routine {
            r->popup = co_await PopupManager::Get().OpenPopupRoutine(std::move(a), l);
            r->done = true;
        }(std::move(address), layer, &request));
        return request;
    }
};

/// The modal pattern: open, wait while isOpen, read the answer (Cancel when no popup came).
class ModalAsker : public engine::Component {
public:
    bool done = false;
    YesNoPopup* popup = nullptr;
    YesNoPopupResponse answer = YesNoPopupResponse::Cancel;

    void Ask(std::string address) {
        StartRoutine([](ModalAsker* self, std::string a) -> engine::Routine {
            PopupWindow* opened = co_await PopupManager::Get().OpenPopupRoutine(std::move(a), 50);
            // The cast gives null both when no popup came and when the popup is of another kind;
            // either way the wait is skipped and answer stays Cancel.
            self->popup = dynamic_cast<YesNoPopup*>(opened);
            if (YesNoPopup* asked = self->popup) {
                asked->titleText.Get()->text = "Sair?";
                auto open = engine::WaitUntil([asked] { return !asked->isOpen; });
                co_await open;
                // Reading the popup here is still valid: the wait ends when isOpen drops, and the
                // object outlives that by its close animation.
                self->answer = asked->popupResponse;
            }
            // Set on every path, after answer, so a test that sees done can read the answer.
            self->done = true;
        }(this, std::move(address)));
    }
};

class PopupTest : public UiFixture {
protected:
    // Done in the constructor, so the types and the opener are there before a derived fixture's
    // SetUp runs. The registry is shared by the process, hence the lookup before registering.
    PopupTest() {
        RegisterInterfaceTypes();
        auto& registry = engine::ComponentRegistry::Get();
        if (!registry.Find("PopupManager")) RegisterPopupComponents(registry);
        opener_ = Spawn("Opener").AddComponent<PopupOpener>();
    }

    /// Enough frames for any Open or Close animation to finish.
    void Settle() { engine().StepFrames(30); }

    PopupOpener* opener_ = nullptr;
};

TEST_F(PopupTest, OpensEveryAddressAtItsLayerAndReturnsTheOpenedPopup) {
    const std::vector<std::pair<std::string, int>> table = {
        {"MessageYesNo", 50},
        {"Dialog Popup", 50},
        {"PreLoadPopup", 100},
        {"Connection Fail Popup", 50},
        {"Connection Fail Accept Only", 50},
        {"Min Version Denied", 50},
        {"FastFeedbackPopup", 50},
    };
    // Captures from before the first open to after the last close, so the final check covers
    // warnings and errors from every row.
    LogCapture log;
    for (const auto& [address, layer] : table) {
        auto& request = opener_->Open(address, layer);
        Frame();
        ASSERT_TRUE(request.done) << address;
        ASSERT_NE(request.popup, nullptr) << address;
        EXPECT_TRUE(request.popup->isOpen) << address;
        EXPECT_TRUE(request.popup->inScene) << address;
        EXPECT_EQ(PopupManager::Instance()->LoadedPopup.Get(), request.popup) << address;
        auto* canvas = request.popup->gameObject().GetComponentInParent<engine::Canvas>();
        ASSERT_NE(canvas, nullptr) << address;
        EXPECT_EQ(canvas->order, layer) << address;
        EXPECT_EQ(canvas->gameObject().Find("Preto"), nullptr) << "blocker removed once loaded: " << address;
        request.popup->ClosePopup();
        // The window must be gone before the next row, which expects its own popup to be the
        // loaded one. request.popup dangles from here on.
        Settle();
    }
    EXPECT_TRUE(PopupManager::Instance()->loadedPopups().empty());
    EXPECT_EQ(log.Problems(), std::vector<std::string>{});
}

TEST_F(PopupTest, PopupsOfOneLayerShareACanvasThatGoesAfterBothClose) {
    auto& first = opener_->Open("MessageYesNo", 50);
    auto& second = opener_->Open("FastFeedbackPopup", 50);
    auto& top = opener_->Open("PreLoadPopup", 100);
    // All three requests are pending before this single frame, so the two on layer 50 load side by
    // side.
    Frame();
    ASSERT_TRUE(first.popup && second.popup && top.popup);
    PopupManager& manager = *PopupManager::Instance();
    engine::GameObject* layer50 = manager.CanvasFor(50);
    ASSERT_NE(layer50, nullptr);
    EXPECT_EQ(first.popup->gameObject().parent(), layer50);
    EXPECT_EQ(second.popup->gameObject().parent(), layer50);
    EXPECT_EQ(manager.LoadedPopup.Get(), top.popup) << "the last one loaded";

    // The top layer is touched first: its full-screen background takes the touch.
    auto hit = engine::UiInput::Raycast({640, 360});
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->canvas->order, 100);

    first.popup->ClosePopup();
    Settle();
    EXPECT_EQ(manager.CanvasFor(50), layer50) << "still holds the second popup";
    second.popup->ClosePopup();
    Settle();
    // A layer's canvas lives as long as it holds a popup, and closing layer 50 leaves layer 100
    // alone.
    EXPECT_EQ(manager.CanvasFor(50), nullptr);
    EXPECT_NE(manager.CanvasFor(100), nullptr);
}

TEST_F(PopupTest, ModalYesNoAnswers) {
    struct Case {
        const char* click;
        bool closeOnYes;
        bool closeOnNo;
        YesNoPopupResponse answer;
        bool closes;
        int yesCalls;
        int noCalls;
    };
    // The last two rows switch off closing for the clicked button: the answer is recorded and the
    // callback runs, yet the popup stays open and the asker keeps waiting. Close runs neither
    // callback and leaves the initial Cancel.
    const std::vector<Case> table = {
        {"Yes", true, true, YesNoPopupResponse::Yes, true, 1, 0},
        {"No", true, true, YesNoPopupResponse::No, true, 0, 1},
        {"Close", true, true, YesNoPopupResponse::Cancel, true, 0, 0},
        {"Yes", false, true, YesNoPopupResponse::Yes, false, 1, 0},
        {"No", true, false, YesNoPopupResponse::No, false, 0, 1},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(std::string(c.click) + " closeOnYes=" + std::to_string(c.closeOnYes) +
                     " closeOnNo=" + std::to_string(c.closeOnNo));
        auto* asker = Spawn("Asker").AddComponent<ModalAsker>();
        asker->Ask("MessageYesNo");
        Frame();
        YesNoPopup* popup = asker->popup;
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->popupResponse, YesNoPopupResponse::Cancel) << "starts as Cancel";
        EXPECT_EQ(popup->titleText.Get()->text, "Sair?");
        // The flags and callbacks can only be set now, since the popup exists only after the frame
        // above. They are read at the click, so this is early enough.
        popup->closeOnYes = c.closeOnYes;
        popup->closeOnNo = c.closeOnNo;
        int yes = 0, no = 0;
        popup->OnYes = [&yes] { ++yes; };
        popup->OnNo = [&no] { ++no; };
        std::string click = c.click;
        if (click == "Yes") {
            popup->YesClicked();
        } else if (click == "No") {
            popup->NoClicked();
        } else {
            popup->CloseClicked();
        }
        // The asker's wait is checked as frames run, so it needs one to see that isOpen dropped.
        // One frame is also short enough for the closing popup to be still there for the checks
        // below.
        Frame();
        EXPECT_EQ(yes, c.yesCalls);
        EXPECT_EQ(no, c.noCalls);
        EXPECT_EQ(asker->done, c.closes);
        EXPECT_EQ(popup->isOpen, !c.closes);
        EXPECT_EQ(popup->popupResponse, c.answer);
        // The asker copies the answer only after the popup closes; in the rows that stay open it
        // still holds its initial Cancel, so comparing would fail.
        if (c.closes) {
            EXPECT_EQ(asker->answer, c.answer);
        }
        // Rows that left the popup open close it here, so that no window or waiting asker carries
        // over into the next row.
        if (!c.closes) popup->CloseClicked();
        Settle();
        engine::Destroy(&asker->gameObject());
        Frame();
    }
}

// Goes through a real tap on the template's button, where the table test calls the click handlers
// directly, so it also covers the wiring inside the template.
TEST_F(PopupTest, TheButtonsOfTheTemplateAnswer) {
    auto* asker = Spawn("Asker").AddComponent<ModalAsker>();
    asker->Ask("MessageYesNo");
    Frame();
    ASSERT_NE(asker->popup, nullptr);
    auto* no = asker->popup->gameObject().Find("Panel/No")->GetComponent<engine::Button>();
    ASSERT_NE(no, nullptr);
    EXPECT_EQ(no->clickTarget.Get(), &asker->popup->gameObject()) << "wired to the popup's root";
    // Lets the open animation finish before the button's place on screen is measured for the tap.
    Settle();
    engine::Rect box = no->gameObject().GetComponent<engine::RectNode>()->GetScreenRect();
    Tap(box.centre());
    Frame();
    EXPECT_TRUE(asker->done);
    EXPECT_EQ(asker->answer, YesNoPopupResponse::No);
}

TEST_F(PopupTest, ReleasedOneFrameAfterTheCloseAnimationEnds) {
    auto& request = opener_->Open("MessageYesNo", 50);
    Frame();
    ASSERT_NE(request.popup, nullptr);
    // A weak reference, since the loop below runs right up to the destruction and a raw pointer
    // could not tell when it happened.
    engine::Ref<PopupWindow> popup = request.popup->RefTo<PopupWindow>();
    popup->ClosePopup();
    EXPECT_FALSE(popup->isOpen);
    int frames = 0;
    // The reference is tested before inScene is read, in case the popup is already gone. The limit
    // of 100 frames turns an animation that never ends into a failed check instead of a hang.
    while (popup.Get() && popup->inScene && frames < 100) {
        Frame();
        ++frames;
    }
    ASSERT_TRUE(popup.Get()) << "still there in the frame the animation ended";
    EXPECT_FALSE(popup->inScene);
    EXPECT_GT(frames, 1) << "not released when ClosePopup is called";
    Frame();
    EXPECT_EQ(popup.Get(), nullptr) << "released by the next frame's sweep";
    EXPECT_TRUE(PopupManager::Instance()->loadedPopups().empty());
}

TEST_F(PopupTest, TheBlockerEatsTouchesBelow) {
    engine::Canvas& game = MakeCanvas("Game", 0);
    auto& node = Box("Under", game.gameObject(), {0, 0, 1280, 720});
    node.gameObject().AddComponent<engine::UiImage>();
    int clicks = 0;
    node.gameObject().AddComponent<engine::Button>()->onClick.push_back([&clicks] { ++clicks; });
    engine::Canvas& layer = MakeCanvas("Popups", 50);
    engine::GameObject* blocker = PopupManager::GenerateBlackScreen(layer.gameObject());
    ASSERT_NE(blocker, nullptr);
    EXPECT_EQ(blocker->name(), "Preto");
    // Fully transparent, yet it still takes touches: being hit does not depend on alpha.
    EXPECT_FLOAT_EQ(blocker->GetComponent<engine::UiImage>()->color.a, 0) << "draws nothing";
    Tap({640, 360});
    EXPECT_EQ(clicks, 0);
    engine::Destroy(blocker);
    Frame();
    // The same tap as before now reaches the button, which proves that the blocker, and not a
    // badly placed button, kept the count at 0.
    Tap({640, 360});
    EXPECT_EQ(clicks, 1);
}

TEST_F(PopupTest, AnUnknownAddressLogsItAndCompletesWithNoPopup) {
    LogCapture log;
    auto& request = opener_->Open("No Such Popup", 50);
    Frame();
    // A failed load still completes the request; otherwise a caller waiting on it would never
    // resume.
    EXPECT_TRUE(request.done);
    EXPECT_EQ(request.popup, nullptr);
    auto errors = log.Texts(engine::LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("No Such Popup"), std::string::npos);
    Frame();
    EXPECT_EQ(PopupManager::Instance()->CanvasFor(50), nullptr) << "no blocker left behind";
    // An invisible blocker left behind would make the whole screen dead to touches, so a touch at
    // the centre must hit nothing.
    EXPECT_FALSE(engine::UiInput::Raycast({640, 360}).has_value());
}

TEST_F(PopupTest, ASecondManagerDestroysItself) {
    // Taken before the other manager is spawned, so this one is the instance already and the
    // newcomer is the one to go.
    PopupManager& first = PopupManager::Get();
    auto& other = Spawn("Other Manager");
    engine::Ref<engine::GameObject> second = other.RefTo();
    other.AddComponent<PopupManager>();
    Frame();
    EXPECT_EQ(second.Get(), nullptr);
    EXPECT_EQ(PopupManager::Instance().Get(), &first);
    EXPECT_TRUE(first.initialized());
}

TEST_F(PopupTest, TheCallbackAndReferenceFormsGetTheirOwnPopup) {
    // Three requests are started before any frame runs. Each callback must receive its own popup,
    // which LoadedPopup could not give, as it holds just the last one loaded. The unknown address
    // calls back too, with null, and adds nothing to loadedPopups.
    PopupManager& manager = PopupManager::Get();
    std::vector<PopupWindow*> called;
    manager.OpenPopup("Connection Fail Popup", 50, [&called](PopupWindow* p) { called.push_back(p); });
    manager.OpenPopup(engine::ObjectTemplateRef("templates/popups/MinVersionDenied"), 50,
                      [&called](PopupWindow* p) { called.push_back(p); });
    manager.OpenPopup("Nothing Here", 50, [&called](PopupWindow* p) { called.push_back(p); });
    Frame();
    ASSERT_EQ(called.size(), 3u);
    ASSERT_TRUE(called[0] && called[1]);
    EXPECT_EQ(called[0]->gameObject().name(), "Connection Fail Popup");
    EXPECT_EQ(called[1]->gameObject().name(), "Min Version Denied");
    EXPECT_EQ(called[2], nullptr);
    EXPECT_EQ(manager.loadedPopups().size(), 2u);
}

TEST_F(PopupTest, TheOpenAnimationFadesTheWindowIn) {
    auto& request = opener_->Open("MessageYesNo", 50);
    Frame();
    ASSERT_NE(request.popup, nullptr);
    auto* group = request.popup->GetComponent<engine::CanvasGroup>();
    ASSERT_NE(group, nullptr);
    // One frame in, the fade is under way; after 30 it has reached 1. The last check steps a
    // single frame after the close, so group still points at a living component.
    EXPECT_LT(group->alpha, 1);
    Settle();
    EXPECT_FLOAT_EQ(group->alpha, 1);
    request.popup->ClosePopup();
    Frame();
    EXPECT_LT(group->alpha, 1);
}

TEST_F(PopupTest, AnOverlayShowsThePrizeForTwoSecondsOfRealTime) {
    auto& root = Spawn("Overlay");
    auto* overlay = root.AddComponent<VelmorLib::Popup::OverlayPopup>();
    overlay->prizeImage = Spawn("Prize", &root).AddComponent<engine::UiImage>()->RefTo<engine::UiImage>();
    overlay->OpenPopup();
    engine::Time::SetScale(0);  // a paused game still times out
    overlay->OpenPrize("ui/prize_icon");
    EXPECT_EQ(overlay->prizeImage->sprite, "ui/prize_icon");
    // The checks after 110 and after 130 frames bracket the two seconds without pinning the exact
    // frame on which the overlay closes.
    engine().StepFrames(110);
    EXPECT_TRUE(overlay->isOpen);
    engine().StepFrames(20);
    EXPECT_FALSE(overlay->isOpen);
    EXPECT_FALSE(overlay->inScene) << "no animator: closed at once";
    // The time scale is global and would freeze later tests. The checks above are EXPECTs, which
    // do not leave the test on failure, so this line is reached.
    engine::Time::SetScale(1);
}

TEST(PopupBlurTest, ShrinksSoftensAndTonesTheScreen) {
    using VelmorLib::Blur::BlurRenderer;
    using VelmorLib::Blur::ShaderParams;
    // Black on the left half and white on the right gives one sharp vertical edge at x = 32, where
    // any softening shows.
    engine::Image screen(64, 32, {255, 255, 255, 255});
    screen.FillRect(0, 0, 32, 32, {0, 0, 0, 255});
    struct Case {
        ShaderParams params;
        int width;
        int height;
    };
    // The second parameter halves the size that many times: with 2, 64 x 32 becomes 16 x 8, and
    // with 3 it becomes 8 x 4. The first is the number of blur passes; 0 leaves the edge sharp.
    for (const Case& c :
         std::vector<Case>{{{0, 0, 1, 1}, 64, 32}, {{1, 2, 1, 1}, 16, 8}, {{2, 3, 1, 1}, 8, 4}}) {
        SCOPED_TRACE(c.params.downRes);
        engine::Image blurred = BlurRenderer::BlurImage(screen, c.params);
        ASSERT_EQ(blurred.width(), c.width);
        ASSERT_EQ(blurred.height(), c.height);
        EXPECT_EQ(blurred.At(0, 0).r, 0);
        EXPECT_EQ(blurred.At(c.width - 1, 0).r, 255);
        // The first column right of the edge, which would be pure white without blur. The
        // outermost columns must keep exactly 0 and 255, so the blur may not spread across the
        // whole width.
        const int edge = blurred.At(c.width / 2, 0).r;
        if (c.params.iterations > 0) {
            EXPECT_GT(edge, 0);
            EXPECT_LT(edge, 255) << "the edge is softened";
        }
    }
    engine::Image red(8, 8, {200, 0, 0, 255});
    engine::Image toned = BlurRenderer::BlurImage(red, {1, 0, 0.5f, 0});
    engine::Rgba8 p = toned.At(4, 4);
    EXPECT_EQ(p.r, p.g) << "no saturation is grey";
    EXPECT_EQ(p.g, p.b);
    // Red counts 0.299 towards grey: 0.299 x 200 = 59.8, and the brightness of 0.5 halves it to
    // 29.9. The tolerance of 1 allows for rounding to a byte.
    EXPECT_NEAR(p.r, 0.299 * 200 * 0.5, 1);
    EXPECT_TRUE(BlurRenderer::BlurImage(engine::Image(), {}).empty());
}

/// With a headless renderer the popup's background shows the blurred screen; the texture goes
/// with the close animation.
class PopupRenderTest : public PopupTest {
protected:
    void SetUp() override {
        auto renderer = Headless(128, 72);
        ASSERT_TRUE(renderer);
        system_ = std::make_unique<engine::RenderSystem>(std::move(renderer));
        engine().AddSystem(system_.get());
        Frame();
    }
    void TearDown() override {
        // The engine holds only a raw pointer, so the system is removed before it is destroyed.
        // system_ is null when SetUp stopped at its ASSERT, as TearDown runs even then.
        if (system_) engine().RemoveSystem(system_.get());
        system_.reset();
        PopupTest::TearDown();
    }
    std::unique_ptr<engine::RenderSystem> system_;
};

TEST_F(PopupRenderTest, TheBackgroundShowsTheBlurUntilTheCloseEnds) {
    auto& request = opener_->Open("MessageYesNo", 50);
    Frame();
    ASSERT_NE(request.popup, nullptr);
    // The handle is copied while the popup lives; after the close it is the only way to ask the
    // renderer about the texture.
    engine::TextureHandle blur = request.popup->blurTexture();
    ASSERT_TRUE(blur.valid());
    EXPECT_TRUE(system_->renderer().IsLoaded(blur));
    request.popup->ClosePopup();
    Settle();
    EXPECT_FALSE(system_->renderer().IsLoaded(blur));
}

}  // namespace
}  // namespace korvex::test
