/*
 * Checks that cloning an object tree gives an independent copy whose references are wired
 * correctly. A reference to something inside the tree must point to its counterpart in the copy,
 * while one to something outside must stay as it was. The tests build or instantiate a tree, clone
 * it and compare the two, and the last one checks that a refused clone leaves no new root in the
 * scene.
 */
#include <gtest/gtest.h>

#include "engine/content/Clone.h"
#include "engine/content/ContentFixture.h"
#include "engine/content/ObjectTemplate.h"
#include "engine/core/Engine.h"

namespace content_test {
namespace {

using engine::GameObject;

class ContentClone : public ContentFixture {
protected:
    // A new engine for each test, so the active scene holds no objects from another one.
    engine::Engine engine_;
};

TEST_F(ContentClone, RemapsRefsInsideTheCopyAndKeepsTheRest) {
    GameObject& outside = GameObject::CreateIn("Outside");
    GameObject& root = GameObject::CreateIn("Root");
    root.SetTag("Runner");
    root.SetLayer(5);
    root.transform().SetLocalPosition(engine::Vec3(1, 2, 3));
    GameObject& arm = GameObject::CreateIn("Arm", &root);
    GameObject& hidden = GameObject::CreateIn("Hidden", &root);
    hidden.SetActive(false);

    // The child refers out of the tree, so remapping has to leave references alone below the root
    // too.
    auto* armProbe = arm.AddComponent<Probe>();
    armProbe->target = outside.RefTo();
    auto* marker = arm.AddComponent<Marker>();
    marker->id = 12;
    auto* probe = root.AddComponent<Probe>();
    probe->speed = 3;
    probe->list = {4, 5};
    probe->mode = Mode::Run;
    // The references go down to a child, its transform and its components, and through a nested
    // struct. The list below mixes one outside object with the root itself, so its elements must
    // be decided one by one.
    probe->target = arm.RefTo();
    probe->anchor = arm.TransformRef();
    probe->peer = armProbe->RefTo<Probe>();
    probe->marker = marker->RefTo<Marker>();
    probe->skills.buddy = hidden.RefTo();
    probe->team = {Skills{2, 1, outside.RefTo()}, Skills{3, 1, root.RefTo()}};
    // Disabled on the component while its object stays active, so the copy must carry this state
    // separately.
    probe->SetEnabled(false);

    auto copy = engine::Clone(root);
    ASSERT_TRUE(copy.ok()) << copy.error();
    GameObject& c = *copy.value();
    ASSERT_NE(&c, &root);
    // No parent was passed, so the copy is expected in the active scene.
    EXPECT_EQ(c.scene(), &engine_.activeScene());
    EXPECT_EQ(c.tag(), "Runner");
    EXPECT_EQ(c.layer(), 5);
    EXPECT_EQ(c.transform().localPosition(), engine::Vec3(1, 2, 3));
    // Looked up within the copy, so the comparisons below are against its own children and not the
    // originals.
    GameObject* cArm = c.Find("Arm");
    GameObject* cHidden = c.Find("Hidden");
    ASSERT_TRUE(cArm && cHidden);
    EXPECT_FALSE(cHidden->activeSelf());

    auto* cp = c.GetComponent<Probe>();
    ASSERT_NE(cp, nullptr);
    EXPECT_FALSE(cp->enabled());
    EXPECT_EQ(cp->speed, 3);
    EXPECT_EQ(cp->list, (std::vector<int>{4, 5}));
    EXPECT_EQ(cp->mode, Mode::Run);
    EXPECT_EQ(cp->target.Get(), cArm);
    EXPECT_EQ(cp->anchor.Get(), &cArm->transform());
    EXPECT_EQ(cp->peer.Get(), cArm->GetComponent<Probe>());
    EXPECT_EQ(cp->marker.Get(), cArm->GetComponent<Marker>());
    // Reads through the remapped reference, which shows that the marker's data came along as well.
    EXPECT_EQ(cp->marker->id, 12);
    EXPECT_EQ(cp->skills.buddy.Get(), cHidden);
    ASSERT_EQ(cp->team.size(), 2u);
    EXPECT_EQ(cp->team[0].buddy.Get(), &outside);
    EXPECT_EQ(cp->team[1].buddy.Get(), &c);
    EXPECT_EQ(cArm->GetComponent<Probe>()->target.Get(), &outside);

    EXPECT_EQ(probe->target.Get(), &arm);  // the original is untouched
}

TEST_F(ContentClone, CopiesOfInstancesRunOnCreateWithTheirOwnRefs) {
    auto tmpl = engine::Content::LoadTemplate("templates/Player");
    ASSERT_TRUE(tmpl.ok()) << tmpl.error();
    auto player = engine::Instantiate(*tmpl.value());
    ASSERT_TRUE(player.ok()) << player.error();
    // Changed after instantiation, so finding 99 in the copy means it was taken from the live
    // object and not from the template.
    player.value()->Find("Animation/Head")->GetComponent<Marker>()->id = 99;

    GameObject& holder = GameObject::CreateIn("Holder");
    auto copy = engine::Clone(*player.value(), &holder);
    ASSERT_TRUE(copy.ok()) << copy.error();
    EXPECT_EQ(copy.value()->parent(), &holder);
    auto* reader = copy.value()->GetComponent<RefReader>();
    EXPECT_EQ(reader->sibling.Get(), copy.value()->Find("Animation/Head"));
    // No frame is stepped after the clone, so the copy's references and the changed id must be in
    // place before the reader records what it saw.
    EXPECT_EQ(reader->seenSibling, "Head");
    EXPECT_EQ(reader->seenMarker, 99);
    // `tuning` is shared: both probes must refer to the same object, not to a duplicate.
    EXPECT_EQ(copy.value()->GetComponent<Probe>()->tuning.Get(),
              player.value()->GetComponent<Probe>()->tuning.Get());
}

TEST_F(ContentClone, UnregisteredComponentsStopTheCopy) {
    GameObject& root = GameObject::CreateIn("Root");
    GameObject& child = GameObject::CreateIn("Child", &root);
    // The bad component sits on the child, so the error must give the path "Root/Child" and not
    // just the cloned root.
    child.AddComponent<Unregistered>();
    // Counted before the attempt, to show that no half-built copy stays behind as a root.
    size_t roots = engine_.activeScene().roots().size();
    auto copy = engine::Clone(root);
    ASSERT_FALSE(copy.ok());
    EXPECT_EQ(copy.error(),
              "cannot copy object \"Root/Child\": its content_test::Unregistered is not a registered "
              "component type");
    EXPECT_EQ(engine_.activeScene().roots().size(), roots);
}

}  // namespace
}  // namespace content_test
