/*
 * Checks that a Ref follows an object held by shared_ptr without keeping it alive, converts along
 * the class hierarchy and compares by object.
 */
#include "engine/core/Ref.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using engine::Ref;

// The virtual destructor makes the type polymorphic, which a cast checked at run time needs.
struct Base {
    virtual ~Base() = default;
    int value = 1;
};
struct Derived : Base {};
struct Other : Base {};

TEST(CoreRefTest, EmptyUntilSetAndAfterTheOwnerLetsGo) {
    Ref<Base> never;
    EXPECT_FALSE(never);
    EXPECT_EQ(never.Get(), nullptr);
    EXPECT_TRUE(never == nullptr);

    auto owner = std::make_shared<Base>();
    Ref<Base> ref(owner);
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->value, 1);
    EXPECT_EQ(ref.Get(), owner.get());
    // This was the only owner, so the object dies here and the ref reads empty.
    owner.reset();
    EXPECT_FALSE(ref);
    EXPECT_EQ(ref.Get(), nullptr);
}

TEST(CoreRefTest, ConvertsUpAndCastsDown) {
    auto derived = std::make_shared<Derived>();
    // Built straight from a derived owner, as content loading does with whatever it created.
    Ref<Base> base(derived);
    Ref<Base> assigned = Ref<Derived>(derived);
    EXPECT_EQ(base, assigned);
    EXPECT_EQ(base.As<Derived>().Get(), derived.get());
    // The object is a Derived, so a cast to the unrelated Other comes back empty.
    EXPECT_FALSE(base.As<Other>());

    Ref<Base> copy = base;
    // Empties this ref alone; the copy stays valid because derived still owns the object.
    base.Reset();
    EXPECT_FALSE(base);
    EXPECT_TRUE(copy);
}

TEST(CoreRefTest, EqualityComparesTheObjects) {
    auto a = std::make_shared<Base>();
    auto b = std::make_shared<Base>();
    EXPECT_EQ(Ref<Base>(a), Ref<Base>(a));
    EXPECT_FALSE(Ref<Base>(a) == Ref<Base>(b));
    EXPECT_TRUE(Ref<Base>(a) == a.get());
    // Two refs that lost their objects both read as empty, hence equal.
    Ref<Base> ra(a);
    Ref<Base> rb(b);
    a.reset();
    b.reset();
    EXPECT_EQ(ra, rb);
}

}  // namespace
