/*
 * Calls the shell methods that the tweak replaces and checks what reaches the player: the initial
 * icon layout makes the controller, a scroll view layout lays it out again on tablets, and a front
 * display change can move it between modes. Layout passes are counted through the "1234" lines in
 * the shared log, so the log is cleared right before a call that is measured. The tests share the
 * global tuneletViewController, and the replaced methods must also cope with it being empty.
 */
#include "ShellFixture.h"

#include "platform/springboard/SBApplication.h"
#include "platform/springboard/SBSimpleAppScreen.h"

using TLShellHooksTest = ShellFixture;

TEST_F(TLShellHooksTest, InitialLayoutRunsTheShellFirstThenMakesTheChildController) {
    storeSettings({{"addToHomescreen", true}});
    // Unset before the layout, so finding rootFolder as the parent below shows that the shell's
    // own layout had run by the time the controller was made.
    ASSERT_EQ(iconController->_rootFolderController(), nullptr);
    iconController->_performInitialLayoutWithOrientation(1);

    ASSERT_TRUE(tuneletViewController);
    auto controller = tuneletViewController.get();
    auto scrollView = rootFolder->contentView()->scrollView();
    EXPECT_EQ(controller->homeScreenView(), scrollView);
    EXPECT_EQ(controller->parentViewController(), rootFolder);
    EXPECT_EQ(controller->mode(), PresentationMode::HomeScreen);
    EXPECT_EQ(controller->view()->superview(), scrollView);

    // Every run makes a new process-wide controller.
    iconController->_performInitialLayoutWithOrientation(1);
    EXPECT_NE(tuneletViewController.get(), controller);
}

TEST_F(TLShellHooksTest, IconScrollViewRelayoutsThePlayerOnTabletsOnly) {
    // A scroll view of its own, outside the root folder: the relayout depends on the device
    // profile and not on where the player's view sits.
    auto scrollView = std::make_shared<SBIconScrollView>(gfx::Rect{0, 20, 375, 647});
    for (auto profile : {ui::DeviceProfile::Tablet, ui::DeviceProfile::Phone}) {
        ui::Screen::main().setProfile(profile);
        base::SystemLog::shared().clear();
        scrollView->layoutSubviews();
        EXPECT_EQ(logLines("1234"), 0u) << "no controller yet";
    }
    makeController();
    // Both profiles run against the same controller, so the zero on the phone comes from the
    // profile and not from a missing player.
    for (auto [profile, passes] :
         {std::pair{ui::DeviceProfile::Tablet, 1u}, std::pair{ui::DeviceProfile::Phone, 0u}}) {
        ui::Screen::main().setProfile(profile);
        base::SystemLog::shared().clear();
        scrollView->layoutSubviews();
        EXPECT_EQ(logLines("1234"), passes);
    }
}

// mode, front display, at home, wantsHomeScreen -> mode after, layout passes.
TEST_F(TLShellHooksTest, FrontDisplayChangesFollowTheTable) {
    using enum PresentationMode;
    auto app =
        std::make_shared<SBApplication>("com.demo.notes", "Notes", gfx::Color::white(),
                                        std::make_shared<SBSimpleAppScreen>("Notes", gfx::Color::white()));
    struct Case {
        const char* name;
        PresentationMode mode;
        bool appInFront, atHome, wantsHomeScreen;
        PresentationMode modeAfter;
        size_t layouts;
    } cases[] = {
        {"not shown ignores", NotShown, true, false, false, NotShown, 0},
        {"home screen ignores", HomeScreen, false, true, true, HomeScreen, 0},
        {"system-wide, an app came to the front", SystemWide, true, false, true, SystemWide, 1},
        {"system-wide, home, setting on", SystemWide, false, true, true, HomeScreen, 1},
        {"system-wide, home, setting off", SystemWide, false, true, false, SystemWide, 1},
        {"system-wide, nothing in front but not home", SystemWide, false, false, true, SystemWide, 1},
    };
    // Traced for "system-wide, home, setting on": the player is moved to SystemWide, no app is
    // activated, and the null front display takes it to HomeScreen with one layout pass. The last
    // row sends the same null display after an app was activated and the mode stays, so a null
    // display alone does not count as being home.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto c = makeController({{"addToHomescreen", k.wantsHomeScreen}});
        // NotShown needs no call: its row has the setting off, and the controller then starts out
        // not shown.
        if (k.mode == SystemWide)
            c->addToSystemWideAsGrabber(false);
        else if (k.mode == HomeScreen)
            c->addTuneletToHomeScreenAsGrabber(false);
        ASSERT_EQ(c->mode(), k.mode);
        if (!k.atHome)
            springBoard->activateApplication(app);
        // Drops whatever the setup logged, so the count below belongs to the display change.
        base::SystemLog::shared().clear();

        springBoard->frontDisplayDidChange(k.appInFront ? app : nullptr);

        EXPECT_EQ(springBoard->_accessibilityTopDisplay(), k.appInFront ? app : nullptr) << "shell ran first";
        EXPECT_EQ(c->mode(), k.modeAfter);
        EXPECT_EQ(logLines("1234"), k.layouts);
        // The next row relies on starting at the home screen without a player; rows with atHome
        // set do nothing to get there.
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
    auto c = makeController();
    c->addToSystemWideAsGrabber(false);
    // Turned away from portrait first, otherwise the last check would hold even if nothing touched
    // the window.
    c->window()->rotateToOrientation(ui::InterfaceOrientation::LandscapeLeft, 0);
    springBoard->activateApplication(app);
    // frontDisplayDidChange is not called directly here; going home has to reach it through the
    // shell.
    springBoard->returnToHomeScreen();
    EXPECT_EQ(c->mode(), PresentationMode::SystemWide);
    EXPECT_EQ(c->window()->orientation(), ui::InterfaceOrientation::Portrait);
}

TEST_F(TLShellHooksTest, EmptyControllerReferenceDoesNothingAndAnswersZero) {
    ASSERT_FALSE(tuneletViewController);
    EXPECT_EQ(tuneletViewController.mode(), PresentationMode::NotShown);
    EXPECT_FALSE(tuneletViewController.wantsHomeScreen());
    tuneletViewController.viewWillLayoutSubviews();
    tuneletViewController.addToSystemWideAsGrabber(true);
    tuneletViewController.removeFromSystemWide();
    tuneletViewController.toggleTunelet();
    // Tablet on purpose: on a phone the relayout is skipped even with a controller, and the zero
    // below would prove nothing.
    ui::Screen::main().setProfile(ui::DeviceProfile::Tablet);
    SBIconScrollView(gfx::Rect{0, 0, 10, 10}).layoutSubviews();
    springBoard->frontDisplayDidChange(nullptr);
    EXPECT_EQ(logLines("1234"), 0u);
}

// The home screen's icon labels bring in fontconfig, whose caches live in
// offset-encoded structures the leak checker cannot follow. Suppress only those.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer finds this function by its unmangled name, hence extern "C". The text after
    // "leak:" is matched against the function, source file and module names in the allocation's
    // stack.
    return "leak:libfontconfig.so\n";
}
