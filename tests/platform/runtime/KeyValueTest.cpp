/*
 * Registers getters by name on a class and reads them through a reference to a base type.
 * valueForKey finds the object's dynamic class, runs the getter for that name, and yields either a
 * base::Value or a std::any; it is empty for an unknown key or an unregistered type.
 */
#include "platform/runtime/KeyValue.h"

#include <gtest/gtest.h>

#include <any>

namespace {

struct Widget {
    virtual ~Widget() = default;
};
struct Knob : Widget {};

struct Base {
    virtual ~Base() = default;
};
// Two bases, so the object does not start at the address of its second base.
struct Padding {
    virtual ~Padding() = default;
    double pad = 0;
};
struct PlayerController : Padding, Base {
    int64_t mode = 2;
    bool grabber = true;
    std::shared_ptr<Knob> knob = std::make_shared<Knob>();
};
struct Unregistered : Base {};

TEST(RuntimeKeyValue, PropertiesReadThroughTheObjectsDynamicClass) {
    rt::Class* cls = rt::ClassRegistry::shared().registerClass<PlayerController>("KVPlayerController");
    cls->addProperty<PlayerController>("mode", [](const PlayerController& c) { return base::Value(c.mode); });
    cls->addProperty<PlayerController>("isGrabber",
                                       [](const PlayerController& c) { return base::Value(c.grabber); });
    // std::any_cast matches the stored type exactly, so the getter converts to a Widget pointer
    // itself; storing the Knob pointer would make the cast below return null.
    cls->addProperty<PlayerController>(
        "knob", [](const PlayerController& c) { return std::any(std::shared_ptr<Widget>(c.knob)); });
    // Registering a name again replaces the getter and keeps its place.
    cls->addProperty<PlayerController>("mode",
                                       [](const PlayerController& c) { return base::Value(c.mode * 10); });

    PlayerController controller;
    // Refers to the Base part, which lies behind Padding. The getters need the whole
    // PlayerController, so the lookup has to adjust the address.
    const Base& asBase = controller;
    ASSERT_EQ(rt::classOf(asBase), cls);
    EXPECT_EQ(rt::classOf(asBase)->name(), "KVPlayerController");
    EXPECT_EQ(cls->propertyNames(), (std::vector<std::string>{"mode", "isGrabber", "knob"}));

    auto mode = rt::valueForKey(asBase, "mode");
    ASSERT_TRUE(mode);
    // 20 is the field's 2 times 10, so the replacement getter ran.
    EXPECT_EQ(std::get<base::Value>(*mode), base::Value(int64_t(20)));
    EXPECT_EQ(std::get<base::Value>(*rt::valueForKey(asBase, "isGrabber")), base::Value(true));

    auto knob = rt::valueForKey(asBase, "knob");
    ASSERT_TRUE(knob);
    auto* widget = std::any_cast<std::shared_ptr<Widget>>(&std::get<std::any>(*knob));
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->get(), controller.knob.get());

    EXPECT_FALSE(rt::valueForKey(asBase, "noSuchKey"));
    Unregistered other;
    EXPECT_EQ(rt::classOf(other), nullptr);
    EXPECT_FALSE(rt::valueForKey(other, "mode"));
    // Refused because cls was registered for PlayerController.
    EXPECT_FALSE(cls->addProperty<Unregistered>("mode", [](const Unregistered&) { return base::Value(1); }));
}

} // namespace
