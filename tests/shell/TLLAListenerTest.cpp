/*
 * Drives the activator listener through its calls and checks the answers it returns, the lines it
 * writes to the shared system log, the mode changes it causes in the player and the names it
 * registers. The log, the activator and the class registry are shared by the process, so the log
 * is cleared before steps whose lines are compared, and registrations are judged by what a load
 * adds. Some checks run on purpose before a controller or settings bundle exists and must stay
 * ahead of the lines that create them.
 */
#include "ShellFixture.h"

#include "platform/activator/LAActivator.h"
#include "platform/activator/LAEvent.h"
#include "platform/base/Bundle.h"
#include "platform/graphics/Image.h"
#include "shell/TLLAListener.h"
#include "support/StagedDeviceCopy.h"

namespace {

struct NameCase {
    std::string name;
    const char* title;
    const char* description;
    const char* logLine; // nothing for a name not in the table
};

// The last row is a name the listener does not know: title and description fall back to one error
// text.
const NameCase kNames[] = {
    {"com.tunelet12.show", "Show Tunelet", "Displays Tunelet as full player", "1"},
    {"com.tunelet12.hide", "Hide Tunelet", "Hides Tunelet", "2"},
    {"com.tunelet12.toggleshowing", "Toggle Tunelet", "Toggles Tunelet", "3"},
    {"com.tunelet12.show-grabber", "Show Tunelet grabber", "Displays Tunelet as the grabber", "4"},
    {"com.tunelet12.other", "Tunelet12 Error", "Tunelet12 Error", nullptr},
};

} // namespace

using TLListenerTest = ShellFixture;

TEST_F(TLListenerTest, AnswersAndLogLinesForEachName) {
    TLLAListener listener;
    auto& activator = *LAActivator::sharedInstance();
    for (const NameCase& k : kNames) {
        SCOPED_TRACE(k.name);
        base::SystemLog::shared().clear();
        EXPECT_EQ(listener.activatorRequiresLocalizedTitleForListenerName(activator, k.name), k.title);
        EXPECT_EQ(listener.activatorRequiresLocalizedDescriptionForListenerName(activator, k.name),
                  k.description);
        // The title and description calls together must leave exactly these two lines, so this
        // check comes before the other calls. The second line does not follow the name: for
        // com.tunelet12.hide the log holds "activ:com.tunelet12.hide:" and then
        // "com.tunelet12.show".
        EXPECT_EQ(base::SystemLog::shared().lines(),
                  (std::vector<std::string>{"activ:" + k.name + ":", "com.tunelet12.show"}));
        EXPECT_EQ(listener.activatorRequiresLocalizedGroupForListenerName(activator, k.name), "Tunelet12");
        EXPECT_EQ(listener.activatorRequiresExclusiveAssignmentGroupsForListenerName(activator, k.name),
                  std::vector<std::string>{"Tunelet12"});
        EXPECT_EQ(listener.activatorRequiresCompatibleEventModesForListenerWithName(activator, k.name),
                  (std::vector<std::string>{"springboard", "application", "lockscreen"}));

        // Before the controller exists: the log line, handled, nothing else.
        base::SystemLog::shared().clear();
        // A new event per row, so isHandled() cannot still be true from the row before.
        LAEvent event("F1", "springboard");
        listener.activatorReceiveEvent(activator, event, k.name);
        EXPECT_TRUE(event.isHandled());
        // A null logLine has to select the empty list, because building a std::string from a null
        // pointer is undefined.
        EXPECT_EQ(base::SystemLog::shared().lines(),
                  k.logLine ? std::vector<std::string>{k.logLine} : std::vector<std::string>{});
    }
}

TEST_F(TLListenerTest, EventsMoveThePlayerBetweenModes) {
    TLLAListener listener;
    auto& activator = *LAActivator::sharedInstance();
    auto c = makeController({{"addToHomescreen", true}});
    // Each send starts from the mode the previous one left, so the order of the steps matters. The
    // listener is never handed the controller and has to find the current one by itself.
    auto send = [&](const char* name) {
        LAEvent event("F1", "springboard");
        listener.activatorReceiveEvent(activator, event, name);
        EXPECT_TRUE(event.isHandled());
    };
    ASSERT_EQ(c->mode(), PresentationMode::HomeScreen);
    send(TLLAListener::kShow);
    EXPECT_EQ(c->mode(), PresentationMode::SystemWide);
    EXPECT_FALSE(c->isGrabber());
    send(TLLAListener::kShowGrabber);
    EXPECT_EQ(c->mode(), PresentationMode::SystemWide);
    EXPECT_TRUE(c->isGrabber());
    send(TLLAListener::kHide);
    EXPECT_EQ(c->mode(), PresentationMode::HomeScreen);
    EXPECT_FALSE(c->isGrabber()) << "back in the wantsGrabber form";
    send(TLLAListener::kToggle);
    EXPECT_EQ(c->mode(), PresentationMode::SystemWide);
    // An unknown name still marks the event handled but leaves the mode alone.
    send("com.tunelet12.other");
    EXPECT_EQ(c->mode(), PresentationMode::SystemWide);
}

TEST_F(TLListenerTest, IconsComeFromTheSettingsBundleAtAnyScale) {
    TLLAListener listener;
    auto& activator = *LAActivator::sharedInstance();
    EXPECT_EQ(listener.activatorRequiresIconForListenerName(activator, TLLAListener::kShow, 2), nullptr);

    // The device root comes first because the bundle path below is looked up under it.
    base::DeviceRoot::setPath(testsupport::stagedDeviceCopy());
    prefsBundle = base::Bundle::withPath("/Library/PreferenceBundles/Tunelet12Prefs.bundle");
    ASSERT_TRUE(prefsBundle);
    auto icon = listener.activatorRequiresIconForListenerName(activator, TLLAListener::kShow, 1);
    ASSERT_TRUE(icon);
    // Neither the name, here an unregistered one, nor the scale changes the picture. Pixels are
    // compared instead of pointers, so a call may return a new image object.
    for (double scale : {1.0, 2.0, 3.0}) {
        EXPECT_EQ(listener.activatorRequiresIconForListenerName(activator, "x", scale)->pixels(),
                  icon->pixels());
        EXPECT_EQ(listener.activatorRequiresSmallIconForListenerName(activator, "x", scale)->pixels(),
                  icon->pixels());
    }
}

TEST_F(TLListenerTest, LoadRegistersTheFourNamesInOrderOrNothingWithoutTheDispatcher) {
    rt::ClassRegistry::shared().leaveOut("LAActivator");
    // A fresh dispatcher would be needed to see "nothing"; the process one may
    // already hold listeners, so count what the load adds.
    auto before = LAActivator::sharedInstance()->listenerNames();
    TLLAListener::load();
    // EXPECT rather than ASSERT: a failed ASSERT would leave the test here and skip the restore
    // that the second load and later tests need.
    EXPECT_EQ(LAActivator::sharedInstance()->listenerNames(), before);
    rt::ClassRegistry::shared().restore("LAActivator");

    TLLAListener::load();
    auto names = LAActivator::sharedInstance()->listenerNames();
    std::vector<std::string> ours;
    // rfind with position 0 can match at the start alone, so this is a prefix test:
    // "com.tunelet12.hide" gives 0 and is kept, other names give npos.
    for (const auto& n : names)
        if (n.rfind("com.tunelet12.", 0) == 0)
            ours.push_back(n);
    EXPECT_EQ(ours, (std::vector<std::string>{"com.tunelet12.show", "com.tunelet12.show-grabber",
                                              "com.tunelet12.hide", "com.tunelet12.toggleshowing"}));
    auto infos = LAActivator::sharedInstance()->listenerInfos();
    ASSERT_FALSE(infos.empty());
    EXPECT_EQ(infos.front().group, "Tunelet12");
}
