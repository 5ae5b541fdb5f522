/*
 * Checks the component registry: lookup by name and by C++ type, inheritance of fields and
 * methods, refused registrations, and the global hook that maps a live component to its type. The
 * tests use the types registered in the fixture's SetUp. The registry is shared by the whole
 * process, so what one test registers is still there for the next.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "engine/content/ComponentRegistry.h"
#include "engine/content/ContentFixture.h"
#include "engine/core/ComponentType.h"

namespace content_test {
namespace {

using engine::ComponentRegistry;
using engine::ComponentType;

class Bare : public engine::Component {};
// Derives from a component class that the registry does not know, so registering it has to fail.
class Orphan : public Unregistered {};

class ContentRegistry : public ContentFixture {};

TEST_F(ContentRegistry, DescribesFieldsAndMethodsOnce) {
    const ComponentType* probe = ComponentRegistry::Get().Find("Probe");
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->name, "Probe");
    // An exact count: a designer field added to Probe or taken from it changes this number.
    EXPECT_EQ(probe->fields.size(), 21u);
    EXPECT_NE(probe->FindField("spawn"), nullptr);
    EXPECT_EQ(probe->FindField("spins"), nullptr);  // not a designer field
    EXPECT_NE(probe->FindMethod("Spin"), nullptr);
    EXPECT_EQ(ComponentRegistry::Get().TypeOf(typeid(Probe)), probe);
    EXPECT_EQ(ComponentRegistry::Get().Find("Nope"), nullptr);
}

TEST_F(ContentRegistry, DerivedTypesInheritFieldsAndMethods) {
    const ComponentType* probe = ComponentRegistry::Get().Find("Probe");
    const ComponentType* derived = ComponentRegistry::Get().Find("DerivedProbe");
    ASSERT_NE(derived, nullptr);
    EXPECT_EQ(derived->base, probe);
    EXPECT_EQ(derived->fields.size(), 1u);  // its own; the rest come through base
    // The same FieldInfo pointer comes back from both types, because the lookup follows the base
    // link instead of copying the base's fields.
    EXPECT_EQ(derived->FindField("speed"), probe->FindField("speed"));
    EXPECT_NE(derived->FindField("extra"), nullptr);
    EXPECT_TRUE(ComponentRegistry::IsA(derived, probe));
    EXPECT_FALSE(ComponentRegistry::IsA(probe, derived));

    auto object = engine::GameObject::Create("Dancer");
    auto* c = static_cast<DerivedProbe*>(object->AddComponent(derived->create()));
    EXPECT_EQ(c->Type(), derived);
    // SendEvent returns how many handlers ran. Spin is a method of the base type, and an event
    // that no component handles gives 0.
    EXPECT_EQ(object->SendEvent("Spin"), 1);
    EXPECT_EQ(object->SendEvent("Wave"), 1);
    EXPECT_EQ(object->SendEvent("Jump"), 0);
    EXPECT_EQ(c->spins, 1);
    EXPECT_EQ(c->extra, -1);
}

TEST_F(ContentRegistry, TypesWithoutListsOrFactoriesStillRegister) {
    static const ComponentType* bare = nullptr;
    static std::once_flag once;
    // A second registration of a type is refused with nullptr, so a repeated run in the same
    // process has to reuse the first pointer.
    std::call_once(once, [] { bare = ComponentRegistry::Get().Register<Bare>("Bare"); });
    ASSERT_NE(bare, nullptr);
    EXPECT_TRUE(bare->fields.empty());
    EXPECT_TRUE(bare->methods.empty());
    ASSERT_TRUE(bare->create);
    EXPECT_EQ(bare->create()->Type(), bare);

    const ComponentType* shape = ComponentRegistry::Get().Find("Shape");
    ASSERT_NE(shape, nullptr);
    // The factory is empty for an abstract type, so test it before calling.
    EXPECT_FALSE(shape->create);  // abstract
}

TEST_F(ContentRegistry, RefusesTypesRegisteredTwiceOrWithoutTheirBase) {
    auto& registry = ComponentRegistry::Get();
    // Three different refusals: the name is taken, the class is already known under another name,
    // and the base is unknown. The third relies on the first having left Unregistered out of the
    // registry.
    EXPECT_EQ(registry.Register<Unregistered>("Probe"), nullptr);
    EXPECT_EQ(registry.Register<Probe>("ProbeAgain"), nullptr);
    EXPECT_EQ((registry.Register<Orphan, Unregistered>("Orphan")), nullptr);
    EXPECT_EQ(registry.Find("ProbeAgain"), nullptr);
    EXPECT_EQ(registry.Find("Orphan"), nullptr);
    auto errors = log_.Texts(engine::LogLevel::Error);
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0], "component type \"Probe\" is registered twice");
    EXPECT_NE(errors[1].find("registered twice (now as \"ProbeAgain\", before as \"Probe\")"),
              std::string::npos);
    EXPECT_NE(errors[2].find("\"Orphan\": its base content_test::Unregistered must be registered first"),
              std::string::npos);
}

TEST_F(ContentRegistry, LooksUpComponentsAddedInCode) {
    ComponentRegistry::Get();
    ASSERT_NE(engine::g_componentTypeLookup, nullptr);
    auto object = engine::GameObject::Create("Coded");
    Probe* probe = object->AddComponent<Probe>();
    Unregistered* other = object->AddComponent<Unregistered>();
    // These components were added by C++ type and not through a registry factory, yet the hook
    // still finds Probe's type. An unregistered class gives nullptr.
    EXPECT_EQ(engine::g_componentTypeLookup(*probe), ComponentRegistry::Get().Find("Probe"));
    EXPECT_EQ(engine::g_componentTypeLookup(*other), nullptr);
    EXPECT_EQ(ComponentRegistry::Get().TypeOf(*probe), ComponentRegistry::Get().Find("Probe"));
}

}  // namespace
}  // namespace content_test
