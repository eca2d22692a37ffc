/*
 * Checks how LAActivator keeps listeners by name, delivers events to them directly or through key
 * bindings, and lists what they say about themselves. A recording listener plays the tweak's part:
 * it stores what it receives and, by marking the event handled or not, decides what the send
 * returns. The first test uses the class registry and the shared activator, where its registration
 * remains. The others build their own activators, so their names and bindings stay apart.
 */
#include "platform/activator/LAActivator.h"
#include "platform/activator/LAEvent.h"
#include "platform/activator/LAListener.h"
#include "platform/runtime/ClassRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Received {
    std::string event, mode, listenerName;
};

// Answers like a tweak's listener: texts derived from the name, an icon only when given one.
class RecordingListener : public LAListener {
  public:
    // With `handles` false the listener records the event but leaves it unhandled, which lets a
    // test tell delivery from handling.
    explicit RecordingListener(bool handles = true) : handles_(handles) {}
    void activatorReceiveEvent(LAActivator&, LAEvent& event, const std::string& listenerName) override {
        // Stores copies of the strings, so the records stay valid after the event is gone.
        received.push_back({event.name(), event.mode(), listenerName});
        if (handles_)
            event.setHandled(true);
    }
    std::string activatorRequiresLocalizedTitleForListenerName(LAActivator&,
                                                               const std::string& name) override {
        return "Title " + name;
    }
    std::string activatorRequiresLocalizedGroupForListenerName(LAActivator&, const std::string&) override {
        return "Group";
    }
    std::vector<std::string>
    activatorRequiresCompatibleEventModesForListenerWithName(LAActivator&, const std::string&) override {
        return {LAEventModeSpringBoard, LAEventModeApplication};
    }
    std::vector<Received> received;

  private:
    bool handles_;
};

// The way a tweak reaches the dispatcher: by class name, at each use.
void registerThroughRuntime(const std::shared_ptr<LAListener>& listener, const std::string& name) {
    // When the registry does not offer the class, the pointer is empty and the registration is
    // dropped without an error.
    if (auto activator = rt::sharedInstanceOf<LAActivator>("LAActivator"))
        activator->registerListener(listener, name);
}

TEST(ActivatorDispatcher, RegistrationThroughTheRuntimeNeedsTheClass) {
    auto& registry = rt::ClassRegistry::shared();
    // Both routes must lead to the same object, or the direct lookups below would say nothing
    // about registrations made through the runtime.
    ASSERT_EQ(rt::sharedInstanceOf<LAActivator>("LAActivator"), LAActivator::sharedInstance());

    registry.leaveOut("LAActivator");
    registerThroughRuntime(std::make_shared<RecordingListener>(), "test.absent");
    // Restored before the checks, so a failing expectation cannot leave the class out for later
    // tests. Nothing is registered retroactively: "test.absent" stays unknown.
    registry.restore("LAActivator");
    EXPECT_EQ(LAActivator::sharedInstance()->listenerForName("test.absent"), nullptr);

    registerThroughRuntime(std::make_shared<RecordingListener>(), "test.present");
    EXPECT_NE(LAActivator::sharedInstance()->listenerForName("test.present"), nullptr);
}

TEST(ActivatorDispatcher, EventsReachTheNamedListenerWithTheCurrentMode) {
    LAActivator activator;
    auto listener = std::make_shared<RecordingListener>();
    auto passive = std::make_shared<RecordingListener>(false);
    activator.registerListener(listener, "test.show");
    activator.registerListener(passive, "test.passive");

    std::string mode = LAEventModeApplication;
    // The lambda captures `mode` by reference and is asked at each send, so assigning the string
    // changes the mode of the next event. The variable must outlive the sends.
    activator.setModeProvider([&] { return mode; });
    EXPECT_TRUE(activator.sendEventToListener("scenario", "test.show"));
    mode = LAEventModeLockScreen;
    EXPECT_TRUE(activator.sendEventToListener("scenario", "test.show"));
    EXPECT_FALSE(activator.sendEventToListener("scenario", "test.passive")); // delivered, not handled
    // False covers both an unhandled event and an unknown name; the count of one in `passive`
    // below shows that the previous event did arrive.
    EXPECT_FALSE(activator.sendEventToListener("scenario", "test.unknown"));

    ASSERT_EQ(listener->received.size(), 2u);
    EXPECT_EQ(listener->received[0].mode, "application");
    EXPECT_EQ(listener->received[1].mode, "lockscreen");
    EXPECT_EQ(listener->received[1].listenerName, "test.show");
    EXPECT_EQ(passive->received.size(), 1u);
}

TEST(ActivatorDispatcher, KeysBindToTheFirstFourListenersUnlessRebound) {
    LAActivator activator;
    std::vector<std::shared_ptr<RecordingListener>> listeners;
    const char* names[] = {"n.show", "n.grabber", "n.hide", "n.toggle", "n.fifth"};
    for (auto* name : names) {
        listeners.push_back(std::make_shared<RecordingListener>());
        activator.registerListener(listeners.back(), name);
    }
    // Registering a name again replaces the listener and keeps its place.
    auto replacement = std::make_shared<RecordingListener>();
    activator.registerListener(replacement, "n.grabber");
    EXPECT_EQ(activator.listenerNames(), (std::vector<std::string>(std::begin(names), std::end(names))));

    // Default keys follow registration order: F1 is names[0] and F4 is names[3]. The fifth
    // listener is registered but gets no key, so F5 answers nothing.
    EXPECT_EQ(activator.listenerNameForEvent("F1"), "n.show");
    EXPECT_EQ(activator.listenerNameForEvent("F4"), "n.toggle");
    EXPECT_FALSE(activator.listenerNameForEvent("F5"));
    // F2 stands for the second name, "n.grabber", which now belongs to the replacement; the
    // listener first registered there must receive nothing.
    EXPECT_TRUE(activator.sendEvent("F2"));
    ASSERT_EQ(replacement->received.size(), 1u);
    EXPECT_EQ(replacement->received[0].event, "F2");
    EXPECT_TRUE(listeners[1]->received.empty());

    // An explicit binding wins over the default, so F1 now reaches listeners[4]. An event with no
    // default key, such as "volume.both", can be bound in the same way and reaches listeners[2].
    activator.setBinding("F1", "n.fifth");
    activator.setBinding("volume.both", "n.hide");
    EXPECT_TRUE(activator.sendEvent("F1"));
    EXPECT_TRUE(activator.sendEvent("volume.both"));
    EXPECT_EQ(listeners[4]->received.size(), 1u);
    EXPECT_EQ(listeners[2]->received.size(), 1u);
    activator.setBinding("F1", "");
    EXPECT_EQ(activator.listenerNameForEvent("F1"), "n.show");

    // With a single listener there is no second name for F2 to fall back on, so the send reports
    // false.
    LAActivator fewer;
    fewer.registerListener(std::make_shared<RecordingListener>(), "only");
    EXPECT_FALSE(fewer.sendEvent("F2"));
}

TEST(ActivatorDispatcher, ListingAsksEachListenerInRegistrationOrder) {
    LAActivator activator;
    // The names are out of alphabetical order on purpose: "b.second" must still be listed before
    // "a.silent".
    activator.registerListener(std::make_shared<RecordingListener>(), "b.second");
    activator.registerListener(std::make_shared<LAListener>(), "a.silent");
    activator.registerListener(nullptr, "ignored");
    activator.registerListener(std::make_shared<RecordingListener>(), "");

    auto infos = activator.listenerInfos();
    ASSERT_EQ(infos.size(), 2u);
    // RecordingListener does not override the description, so that text comes from LAListener's
    // own answer.
    EXPECT_EQ(infos[0].toValue(),
              base::Value(base::Dictionary{{"name", "b.second"},
                                           {"title", "Title b.second"},
                                           {"description", ""},
                                           {"group", "Group"},
                                           {"modes", base::Array{"springboard", "application"}},
                                           {"icon", false}}));
    // A plain LAListener that overrides nothing is still listed, with an empty title and no modes.
    EXPECT_EQ(infos[1].name, "a.silent");
    EXPECT_TRUE(infos[1].title.empty());
    EXPECT_TRUE(infos[1].modes.empty());
}

} // namespace
