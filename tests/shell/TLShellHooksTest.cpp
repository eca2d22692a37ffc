/*
 * Calls the hooked shell methods and checks both that the shell's own work still happens and that
 * the player follows. The initial layout creates the controller, laying out the icon scroll view
 * lays out the player on tablets, and a change of front display may move it from mode 2 to mode 1.
 * The tests reach the player through the process-wide tuneletViewController and count "1234" log
 * lines as its layout passes.
 */
#include "ShellFixture.h"

#include "platform/springboard/SBApplication.h"
#include "platform/springboard/SBSimpleAppScreen.h"

using TLShellHooksTest = ShellFixture;

TEST_F(TLShellHooksTest, InitialLayoutRunsTheShellFirstThenMakesTheChildController) {
    // Stored before the layout runs, because the controller made there starts in mode 1 only with
    // this setting on.
    storeSettings({{"addToHomescreen", true}});
    ASSERT_EQ(iconController->_rootFolderController(), nullptr);
    iconController->_performInitialLayoutWithOrientation(1);

    ASSERT_TRUE(tuneletViewController);
    auto controller = tuneletViewController.get();
    auto scrollView = rootFolder->contentView()->scrollView();
    EXPECT_EQ(controller->homeScreenView(), scrollView);
    EXPECT_EQ(controller->parentViewController(), rootFolder);
    EXPECT_EQ(controller->mode(), 1);
    EXPECT_EQ(controller->view()->superview(), scrollView);

    // Every run makes a new process-wide controller.
    iconController->_performInitialLayoutWithOrientation(1);
    EXPECT_NE(tuneletViewController.get(), controller);
}

TEST_F(TLShellHooksTest, IconScrollViewRelayoutsThePlayerOnTabletsOnly) {
    auto scrollView = std::make_shared<SBIconScrollView>(gfx::Rect{0, 20, 375, 647});
    for (auto profile : {ui::DeviceProfile::Tablet, ui::DeviceProfile::Phone}) {
        ui::Screen::main().setProfile(profile);
        base::SystemLog::shared().clear();
        scrollView->layoutSubviews();
        // Holds for the tablet as well: without a controller the hook has nothing to lay out.
        EXPECT_EQ(logLines("1234"), 0u) << "no controller yet";
    }
    makeController();
    for (auto [profile, passes] :
         {std::pair{ui::DeviceProfile::Tablet, 1u}, std::pair{ui::DeviceProfile::Phone, 0u}}) {
        ui::Screen::main().setProfile(profile);
        // Cleared on each pass, so lines from making the controller or from the tablet pass don't
        // count towards the phone's zero.
        base::SystemLog::shared().clear();
        scrollView->layoutSubviews();
        EXPECT_EQ(logLines("1234"), passes);
    }
}

// mode, front display, at home, wantsHomeScreen -> mode after, layout passes.
TEST_F(TLShellHooksTest, FrontDisplayChangesFollowTheTable) {
    auto app =
        std::make_shared<SBApplication>("com.demo.notes", "Notes", gfx::Color::white(),
                                        std::make_shared<SBSimpleAppScreen>("Notes", gfx::Color::white()));
    // Only mode 2 reacts, with one layout pass in each of its rows. It drops to mode 1 only when
    // the shell is at home and the setting is on.
    struct Case {
        const char* name;
        int64_t mode;
        bool appInFront, atHome, wantsHomeScreen;
        int64_t modeAfter;
        size_t layouts;
    } cases[] = {
        {"mode 0 ignores", 0, true, false, false, 0, 0},
        {"mode 1 ignores", 1, false, true, true, 1, 0},
        {"mode 2, an app came to the front", 2, true, false, true, 2, 1},
        {"mode 2, home, setting on", 2, false, true, true, 1, 1},
        {"mode 2, home, setting off", 2, false, true, false, 2, 1},
        {"mode 2, nothing in front but not home", 2, false, false, true, 2, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto c = makeController({{"addToHomescreen", k.wantsHomeScreen}});
        // Mode 0 needs no call: with the setting off, a new controller isn't placed anywhere.
        if (k.mode == 2)
            c->addToSystemWideAsGrabber(false);
        else if (k.mode == 1)
            c->addTuneletToHomeScreenAsGrabber(false);
        ASSERT_EQ(c->mode(), k.mode);
        // The app is activated before the log is cleared, so lines caused by the activation stay
        // out of the count.
        if (!k.atHome)
            springBoard->activateApplication(app);
        base::SystemLog::shared().clear();

        // The display passed in is independent of whether the shell is at home. In the last row an
        // app has been activated but null is passed, so an empty front alone must not send the
        // player home.
        springBoard->frontDisplayDidChange(k.appInFront ? app : nullptr);

        EXPECT_EQ(springBoard->_accessibilityTopDisplay(), k.appInFront ? app : nullptr) << "shell ran first";
        EXPECT_EQ(c->mode(), k.modeAfter);
        EXPECT_EQ(logLines("1234"), k.layouts);
        // Goes home and drops the controller and its container, so the next row starts without a
        // player.
        springBoard->returnToHomeScreen();
        tuneletViewController = nullptr;
        containerView.reset();
    }
}

// Back at the home screen with the setting off the player stays system-wide
// and the window takes the shell's own orientation.
TEST_F(TLShellHooksTest, SystemWideWindowTakesTheShellsOrientationAtHome) {
    auto app =
        std::make_shared<SBApplication>("com.demo.maps", "Maps", gfx::Color::white(),
                                        std::make_shared<SBSimpleAppScreen>("Maps", gfx::Color::white()));
    // Nothing is stored for the home screen setting, so it is off and the player stays in mode 2
    // on the way home.
    auto c = makeController();
    c->addToSystemWideAsGrabber(false);
    // Turned to landscape first, so that portrait at the end can only come from the change of
    // front display.
    c->window()->rotateToOrientation(ui::InterfaceOrientation::LandscapeLeft, 0);
    springBoard->activateApplication(app);
    springBoard->returnToHomeScreen();
    EXPECT_EQ(c->mode(), 2);
    EXPECT_EQ(c->window()->orientation(), ui::InterfaceOrientation::Portrait);
}

TEST_F(TLShellHooksTest, EmptyControllerReferenceDoesNothingAndAnswersZero) {
    ASSERT_FALSE(tuneletViewController);
    // Calls through the empty reference answer zero or false, so the hooks can ask for the mode
    // without checking for a controller first.
    EXPECT_EQ(tuneletViewController.mode(), 0);
    EXPECT_FALSE(tuneletViewController.wantsHomeScreen());
    tuneletViewController.viewWillLayoutSubviews();
    tuneletViewController.addToSystemWideAsGrabber(true);
    tuneletViewController.removeFromSystemWide();
    tuneletViewController.toggleTunelet();
    // On a phone the scroll view hook wouldn't lay out the player in any case. On a tablet the
    // zero count below depends on the empty reference.
    ui::Screen::main().setProfile(ui::DeviceProfile::Tablet);
    SBIconScrollView(gfx::Rect{0, 0, 10, 10}).layoutSubviews();
    springBoard->frontDisplayDidChange(nullptr);
    EXPECT_EQ(logLines("1234"), 0u);
}

// The home screen's icon labels bring in fontconfig, whose caches live in
// offset-encoded structures the leak checker cannot follow. Suppress only those.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer finds this function by name, hence the C linkage. Each line of the text is one
    // rule, and a leak is ignored when its stack matches the pattern.
    return "leak:libfontconfig.so\n";
}
