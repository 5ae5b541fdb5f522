/*
 * Builds a small tree of game objects on top of the engine fixture and checks links, path lookup,
 * activity, component searches, events and deferred destruction against it. The tree is spawned
 * afresh for each test, so a test may rearrange, switch off or destroy parts of it. Component
 * searches run both in the fixture's scene and in a separate scene that is still being put
 * together. Destruction takes full effect only once a frame is stepped, so what holds before that
 * step differs from what holds after it.
 */
#include "engine/core/GameObject.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/ComponentType.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "support/EngineFixture.h"

namespace {

using engine::Component;
using engine::GameObject;
using korvex::test::EngineFixture;

// Empty types that exist to be looked up. FrontWheel derives from Wheel so a search by base type
// can be told apart from one by exact type.
struct Wheel : Component {};
struct Motor : Component {};
struct FrontWheel : Wheel {};

// A small car: Car/{Body/{Head, Seat}, Wheels/{Front, Rear}}.
class CoreGameObjectTest : public EngineFixture {
protected:
    // Members are initialised in declaration order, so a parent must be declared before its
    // children: Spawn("Head", &body) needs body bound already. The same order sets the sibling
    // order that later checks count on, with Body as child 0 of Car and Wheels as child 1.
    CoreGameObjectTest()
        : car(Spawn("Car")),
          body(Spawn("Body", &car)),
          head(Spawn("Head", &body)),
          seat(Spawn("Seat", &body)),
          wheels(Spawn("Wheels", &car)),
          front(Spawn("Front", &wheels)),
          rear(Spawn("Rear", &wheels)) {}

    GameObject& car;
    GameObject& body;
    GameObject& head;
    GameObject& seat;
    GameObject& wheels;
    GameObject& front;
    GameObject& rear;
};

TEST_F(CoreGameObjectTest, NameTagLayerDefaults) {
    GameObject& o = Spawn("Thing");
    EXPECT_EQ(o.name(), "Thing");
    EXPECT_EQ(o.tag(), "Untagged");
    EXPECT_EQ(o.layer(), 0);
    EXPECT_TRUE(o.activeSelf());
    EXPECT_TRUE(o.activeInHierarchy());
    EXPECT_EQ(o.scene(), &scene());
    o.SetName("Renamed");
    o.SetTag("Player");
    o.SetLayer(8);
    EXPECT_EQ(o.name(), "Renamed");
    EXPECT_TRUE(o.CompareTag("Player"));
    // Tags compare case-sensitively.
    EXPECT_FALSE(o.CompareTag("player"));
    EXPECT_EQ(o.layer(), 8);
}

TEST_F(CoreGameObjectTest, HierarchyLinks) {
    EXPECT_EQ(body.parent(), &car);
    EXPECT_EQ(car.parent(), nullptr);
    EXPECT_EQ(car.childCount(), 2u);
    EXPECT_EQ(car.child(1), &wheels);
    // Car has children 0 and 1, so index 2 is just past the end and gives null instead of failing.
    EXPECT_EQ(car.child(2), nullptr);
    EXPECT_EQ(seat.siblingIndex(), 1);
    EXPECT_TRUE(seat.IsDescendantOf(car));
    EXPECT_FALSE(car.IsDescendantOf(seat));
    EXPECT_EQ(head.scene(), &scene());
}

TEST_F(CoreGameObjectTest, SetParentRefusesCycles) {
    // Head sits below Body, which sits below Car, so this link would close a loop. The call is
    // refused and Car stays a root.
    car.SetParent(&head);
    EXPECT_EQ(car.parent(), nullptr);
    body.SetParent(&body);
    EXPECT_EQ(body.parent(), &car);
    // An allowed move appends at the end: Front is 0 and Rear is 1, so Head becomes child 2 of
    // Wheels, and Body keeps only Seat.
    head.SetParent(&wheels);
    EXPECT_EQ(body.childCount(), 1u);
    EXPECT_EQ(wheels.child(2), &head);
    // A null parent turns the object into a root of its scene, added behind the existing roots.
    head.SetParent(nullptr);
    EXPECT_EQ(scene().roots().back().get(), &head);
}

struct FindCase {
    const char* path;
    const char* found;  // null: nothing
};

TEST_F(CoreGameObjectTest, FindByPath) {
    // Each path segment names a direct child of the object reached so far, so "Head" alone finds
    // nothing from Car although "Body/Head" does. The empty segment in "Body//Seat" is skipped.
    const FindCase cases[] = {
        {"Body", "Body"},          {"Body/Head", "Head"},     {"Wheels/Rear", "Rear"}, {"Head", nullptr},
        {"Body/Missing", nullptr}, {"Missing/Head", nullptr}, {"Body//Seat", "Seat"},
    };
    for (const auto& c : cases) {
        GameObject* found = car.Find(c.path);
        if (c.found) {
            // Has to be an ASSERT, because the next line dereferences the result.
            ASSERT_NE(found, nullptr) << c.path;
            EXPECT_EQ(found->name(), c.found) << c.path;
        } else {
            EXPECT_EQ(found, nullptr) << c.path;
        }
    }
    // In a scene search the first segment names a root, which is why "Wheels" on its own is not
    // found.
    EXPECT_EQ(scene().Find("Car/Wheels/Front"), &front);
    EXPECT_EQ(scene().Find("Car"), &car);
    EXPECT_EQ(scene().Find("Wheels"), nullptr);
}

struct ActiveCase {
    bool carActive;
    bool bodyActive;
    bool headInHierarchy;
};

TEST_F(CoreGameObjectTest, ActiveInHierarchyFollowsEveryParent) {
    const ActiveCase cases[] = {
        {true, true, true}, {true, false, false}, {false, true, false}, {false, false, false}};
    // Head's own flag is left alone, so activeSelf stays true while activeInHierarchy is true only
    // in the row where both Car and Body are on.
    for (const auto& c : cases) {
        car.SetActive(c.carActive);
        body.SetActive(c.bodyActive);
        EXPECT_EQ(head.activeInHierarchy(), c.headInHierarchy) << c.carActive << c.bodyActive;
        EXPECT_TRUE(head.activeSelf());
        EXPECT_EQ(body.activeSelf(), c.bodyActive);
    }
    // A detached object is active in no hierarchy, whatever its own flag.
    auto loose = GameObject::Create("Loose");
    EXPECT_TRUE(loose->activeSelf());
    EXPECT_FALSE(loose->activeInHierarchy());
}

TEST_F(CoreGameObjectTest, ComponentsOnSelfParentsAndChildren) {
    Wheel* frontWheel = front.AddComponent<FrontWheel>();
    Wheel* rearWheel = rear.AddComponent<Wheel>();
    Motor* motor = car.AddComponent<Motor>();

    EXPECT_EQ(front.GetComponent<Wheel>(), frontWheel) << "found through its base type";
    EXPECT_EQ(rear.GetComponent<FrontWheel>(), nullptr);
    // The upward search climbs from Front through Wheels to Car. It begins with the object itself,
    // so Car also finds its own Motor.
    EXPECT_EQ(front.GetComponentInParent<Motor>(), motor);
    EXPECT_EQ(car.GetComponentInParent<Motor>(), motor);
    EXPECT_EQ(car.GetComponentInChildren<Wheel>(), frontWheel);
    EXPECT_EQ(frontWheel->GetComponent<Wheel>(), frontWheel);

    std::vector<Wheel*> all;
    car.GetComponentsInChildren(all);
    // Results come in tree order, with Front ahead of Rear as they are among the children of
    // Wheels.
    EXPECT_EQ(all, (std::vector<Wheel*>{frontWheel, rearWheel}));

    // Downward searches leave out inactive objects unless the extra argument is true, so the first
    // hit moves from Front to Rear and back.
    front.SetActive(false);
    EXPECT_EQ(car.GetComponentInChildren<Wheel>(), rearWheel);
    EXPECT_EQ(car.GetComponentInChildren<Wheel>(true), frontWheel);
    all.clear();
    car.GetComponentsInChildren(all, true);
    EXPECT_EQ(all.size(), 2u);
    EXPECT_EQ(front.GetComponent<Wheel>(), frontWheel) << "own components are found on inactive objects";
}

TEST_F(CoreGameObjectTest, ChildrenSearchesWorkWhileTheSceneIsBeingBuilt) {
    // Content builds a scene before it goes live, and resolves references while doing so.
    auto scene = std::make_unique<engine::Scene>("Next");
    auto root = GameObject::Create("Root");
    auto child = GameObject::Create("Child");
    Wheel* wheel = child->AddComponent<Wheel>();
    // The wheel was added while Child had neither parent nor scene. It must still be found once
    // Root, and Child with it, joins the scene.
    child->SetParent(root.get());
    scene->AddRoot(root);
    EXPECT_EQ(root->GetComponentInChildren<Wheel>(), wheel);
    std::vector<Wheel*> found;
    scene->FindComponents(found);
    EXPECT_EQ(found, std::vector<Wheel*>{wheel});
    child->SetActive(false);
    found.clear();
    scene->FindComponents(found);
    EXPECT_TRUE(found.empty()) << "an object switched off stays out of searches";
    EXPECT_EQ(root->GetComponentInChildren<Wheel>(), nullptr);
}

class Horn : public Component {
public:
    int honks = 0;
};

TEST_F(CoreGameObjectTest, SendEventCallsMethodsRegisteredForTheType) {
    engine::ComponentType hornType;
    hornType.name = "Horn";
    // The static_cast holds because the lookup below hands this descriptor to Horn components
    // only.
    hornType.methods.emplace("Honk", [](Component& c) { ++static_cast<Horn&>(c).honks; });
    // Components added in code get their descriptor through the content layer's lookup.
    static const engine::ComponentType* registered = nullptr;
    // The lookup lambda can read a static variable without capturing it, so it stays captureless.
    registered = &hornType;
    auto lookupWas = engine::g_componentTypeLookup;
    engine::g_componentTypeLookup = [](const Component& c) -> const engine::ComponentType* {
        return dynamic_cast<const Horn*>(&c) ? registered : nullptr;
    };
    Horn* first = car.AddComponent<Horn>();
    Horn* second = car.AddComponent<Horn>();
    car.AddComponent<Motor>();
    // The lookup is global, so the earlier value goes back as soon as the components are added.
    // The horns keep the descriptor they were given, as the Type() check shows.
    engine::g_componentTypeLookup = lookupWas;

    EXPECT_EQ(first->Type(), &hornType);
    // The result counts the methods called: one for each Horn, none for the Motor, whose lookup
    // gave null.
    EXPECT_EQ(car.SendEvent("Honk"), 2);
    EXPECT_EQ(car.SendEvent("Missing"), 0);
    // No frame is stepped after this, so the second horn still exists and its counter can be read
    // below. It stays at 1 while the first reaches 2.
    engine::Destroy(second);
    EXPECT_EQ(car.SendEvent("Honk"), 1) << "not to a component on its way out";
    EXPECT_EQ(first->honks, 2);
    EXPECT_EQ(second->honks, 1);
}

TEST_F(CoreGameObjectTest, RefToObjectEmptiesAtTheEndOfTheFrameItWasDestroyedIn) {
    auto ref = body.RefTo();
    auto headRef = head.RefTo();
    engine::Destroy(&body);
    EXPECT_TRUE(ref) << "destroy is deferred";
    EXPECT_TRUE(body.IsPendingDestroy());
    EXPECT_TRUE(head.IsPendingDestroy());
    EXPECT_EQ(car.Find("Body"), nullptr) << "searches skip what is going";
    // Carries out the pending destruction. The fixture's body and head references must not be used
    // after this, so the remaining checks go through the refs and Car.
    engine().StepFrames(1);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(headRef) << "children go with their parent";
    EXPECT_EQ(car.childCount(), 1u);
}

}  // namespace
