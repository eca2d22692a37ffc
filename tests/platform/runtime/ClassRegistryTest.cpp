/*
 * Exercises the process-wide table that ties a name to a C++ type, with an optional shared
 * instance and factory. Each test registers under a name of its own, since the registry outlives
 * the test. Asking with the wrong type, or for a name that is left out, gives null instead of an
 * error.
 */
#include "platform/runtime/ClassRegistry.h"

#include <gtest/gtest.h>

namespace {

struct Controller {
    int id = 0;
};
struct Other {};
struct Late {};

class RuntimeClassRegistry : public testing::Test {
  protected:
    // Leaving a name out affects the whole process, so it is undone here even when a test fails
    // midway.
    void TearDown() override { rt::ClassRegistry::shared().restoreAll(); }
    rt::ClassRegistry& registry = rt::ClassRegistry::shared();
};

TEST_F(RuntimeClassRegistry, SharedInstanceAndNewInstancesByName) {
    auto shared = std::make_shared<Controller>();
    rt::Class* cls = registry.registerClass<Controller>("RegistryController");
    ASSERT_NE(cls, nullptr);
    EXPECT_TRUE(cls->setSharedInstance<Controller>([shared] { return shared; }));
    int made = 0;
    EXPECT_TRUE(cls->setFactory<Controller>([&made] {
        auto c = std::make_shared<Controller>();
        // Numbering the instances shows that each call runs the factory anew: a gets 1 and b gets
        // 2.
        c->id = ++made;
        return c;
    }));

    EXPECT_EQ(rt::sharedInstanceOf<Controller>("RegistryController"), shared);
    auto a = registry.lookUp("RegistryController")->makeInstance<Controller>();
    auto b = registry.lookUp("RegistryController")->makeInstance<Controller>();
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(b->id, 2);
}

TEST_F(RuntimeClassRegistry, WrongTypeAnswersNothing) {
    rt::Class* cls = registry.registerClass<Controller>("TypedController");
    cls->setSharedInstance<Controller>([] { return std::make_shared<Controller>(); });
    EXPECT_EQ(cls->sharedInstance<Other>(), nullptr);
    EXPECT_EQ(cls->makeInstance<Controller>(), nullptr); // no factory given
    // The class was registered for Controller, so a factory making Other is refused.
    EXPECT_FALSE(cls->setFactory<Other>([] { return std::make_shared<Other>(); }));
    // The same name for another type is refused; for the same type it is the same class.
    EXPECT_EQ(registry.registerClass<Other>("TypedController"), nullptr);
    EXPECT_EQ(registry.registerClass<Controller>("TypedController"), cls);
}

TEST_F(RuntimeClassRegistry, LeftOutClassAnswersNothingUntilRestored) {
    registry.leaveOut("LateController"); // before it exists, as from the command line
    rt::Class* cls = registry.registerClass<Late>("LateController");
    ASSERT_NE(cls, nullptr);
    // Accepted while the class is left out: the provider is kept, and just the lookups, by name
    // and by type, answer null until the restore.
    cls->setSharedInstance<Late>([] { return std::make_shared<Late>(); });

    EXPECT_EQ(registry.lookUp("LateController"), nullptr);
    EXPECT_EQ(registry.lookUp(std::type_index(typeid(Late))), nullptr);
    EXPECT_EQ(rt::sharedInstanceOf<Late>("LateController"), nullptr);
    EXPECT_EQ(registry.lookUp("NeverRegistered"), nullptr);

    registry.restore("LateController");
    EXPECT_EQ(registry.lookUp("LateController"), cls);
    EXPECT_EQ(registry.lookUp(std::type_index(typeid(Late))), cls);
    EXPECT_NE(rt::sharedInstanceOf<Late>("LateController"), nullptr);
}

} // namespace
