/*
 * Drives the player's view controller through its presentation modes and checks mode, form, app
 * flag and the container's parent after each move. The first test runs a table: each row sets a
 * fresh controller to a start state through setters, performs one operation and compares the
 * outcome. The others cover creation from stored settings, a missing container, frames and the
 * animation. containerView and tuneletViewController live outside the controller, so tests that
 * make several controllers in a loop have to release them between passes.
 */
#include "PlayerFixture.h"

#include "platform/ui/Application.h"

namespace {

using enum PresentationMode;

// The superview expected of the container afterwards: the controller's view for Page, its window
// for Window, and null for None.
enum class Parent { None, Page, Window };
enum class Op { Home, HomeGrabber, SystemWide, SystemWideGrabber, Remove, Toggle };

// The last three fields default to false, so a short row means both settings are off and no app is
// displayed.
struct Start {
    PresentationMode mode;
    bool isGrabber;
    bool wantsHomeScreen = false;
    bool wantsGrabber = false;
    bool displayingApp = false;
};

struct TransitionCase {
    const char* name;
    Start start;
    Op op;
    PresentationMode mode;
    bool isGrabber;
    Parent parent;
    // Compared in every row, so leaving it out asserts that no app is displayed afterwards. "home
    // from system-wide" starts with true and omits it here, which is how it checks that the app is
    // put away.
    bool displayingApp = false;
};

// Rows come in pairs that differ in one guard. Hiding from {SystemWide, false, true, true} ends on
// the page with isGrabber true, taken from wantsGrabber; hiding from {SystemWide, true} with the
// setting off ends at NotShown and keeps the form it had. The "does nothing" rows end exactly as
// they started.
const TransitionCase kTransitions[] = {
    {"home from hidden", {NotShown, false}, Op::Home, HomeScreen, false, Parent::Page},
    {"home from system-wide puts the app away",
     {SystemWide, false, false, false, true},
     Op::Home,
     HomeScreen,
     false,
     Parent::Page},
    {"home as grabber keeps the app",
     {SystemWide, false, false, false, true},
     Op::HomeGrabber,
     HomeScreen,
     true,
     Parent::Page,
     true},
    {"home form change", {HomeScreen, false}, Op::HomeGrabber, HomeScreen, true, Parent::Page},
    {"home same form does nothing",
     {HomeScreen, true, false, false, true},
     Op::HomeGrabber,
     HomeScreen,
     true,
     Parent::Page,
     true},
    {"show from page puts the app away",
     {HomeScreen, false, false, false, true},
     Op::SystemWide,
     SystemWide,
     false,
     Parent::Window},
    {"show from hidden", {NotShown, true}, Op::SystemWide, SystemWide, false, Parent::Window},
    {"show grabber while full keeps the app",
     {SystemWide, false, false, false, true},
     Op::SystemWideGrabber,
     SystemWide,
     true,
     Parent::Window,
     true},
    {"show twice does nothing", {SystemWide, false}, Op::SystemWide, SystemWide, false, Parent::Window},
    {"hide, setting on, back as grabber",
     {SystemWide, false, true, true},
     Op::Remove,
     HomeScreen,
     true,
     Parent::Page},
    {"hide, setting off, gone and form kept", {SystemWide, true}, Op::Remove, NotShown, true, Parent::None},
    {"hide on the page changes at most the form",
     {HomeScreen, true, true, false},
     Op::Remove,
     HomeScreen,
     false,
     Parent::Page},
    {"toggle from the page", {HomeScreen, true, true, true}, Op::Toggle, SystemWide, false, Parent::Window},
    {"toggle from system-wide, setting on",
     {SystemWide, false, true, true},
     Op::Toggle,
     HomeScreen,
     true,
     Parent::Page},
    {"toggle from hidden, setting off, stays hidden",
     {NotShown, false},
     Op::Toggle,
     NotShown,
     false,
     Parent::None},
};

void perform(TLViewController& c, Op op) {
    switch (op) {
    case Op::Home:
        return c.addTuneletToHomeScreenAsGrabber(false);
    case Op::HomeGrabber:
        return c.addTuneletToHomeScreenAsGrabber(true);
    case Op::SystemWide:
        return c.addToSystemWideAsGrabber(false);
    case Op::SystemWideGrabber:
        return c.addToSystemWideAsGrabber(true);
    case Op::Remove:
        return c.removeFromSystemWide();
    case Op::Toggle:
        return c.toggleTunelet();
    }
}

} // namespace

using TLModesTest = PlayerFixture;

TEST_F(TLModesTest, TransitionsFollowTheTableWithTheirGuards) {
    for (const TransitionCase& t : kTransitions) {
        SCOPED_TRACE(t.name);
        auto c = makeController();
        const Start& s = t.start;
        // The container is attached by hand so that its parent agrees with the start mode before
        // the operation runs. A NotShown row leaves it as makeController left it.
        if (s.mode == HomeScreen)
            c->view()->addSubview(containerView);
        else if (s.mode == SystemWide)
            c->window()->addSubview(containerView);
        c->setMode(s.mode);
        c->setIsGrabber(s.isGrabber);
        c->setWantsHomeScreen(s.wantsHomeScreen);
        c->setWantsGrabber(s.wantsGrabber);
        c->setIsDisplayingApp(s.displayingApp);

        perform(*c, t.op);

        EXPECT_EQ(c->mode(), t.mode);
        EXPECT_EQ(c->isGrabber(), t.isGrabber);
        EXPECT_EQ(c->isDisplayingApp(), t.displayingApp);
        // The window is converted to a view pointer explicitly, which gives the branches of the
        // conditional one common type, with nullptr standing for no parent.
        std::shared_ptr<ui::View> expectedParent = t.parent == Parent::Page ? c->view()
                                                   : t.parent == Parent::Window
                                                       ? std::shared_ptr<ui::View>(c->window())
                                                       : nullptr;
        EXPECT_EQ(containerView->superview(), expectedParent);
        // Both names outlive c, so they are cleared here; otherwise the next row would begin with
        // this row's container still in place.
        tuneletViewController = nullptr;
        containerView->removeFromSuperview();
        containerView.reset();
    }
}

TEST_F(TLModesTest, CreationFollowsTheHomeScreenSetting) {
    for (bool onHomeScreen : {true, false}) {
        SCOPED_TRACE(onHomeScreen);
        auto c = makeController({{"addToHomescreen", onHomeScreen}, {"selectedHomeScreenPage", 2}});
        EXPECT_EQ(c->mode(), onHomeScreen ? HomeScreen : NotShown);
        EXPECT_FALSE(c->isGrabber());
        // The window is visible but empty in both cases: not being shown means that the container
        // has no parent, not that the window is hidden.
        EXPECT_FALSE(c->window()->isHidden());
        EXPECT_TRUE(c->window()->subviews().empty());
        EXPECT_EQ(containerView->superview(), onHomeScreen ? c->view() : nullptr);
        if (onHomeScreen) {
            EXPECT_EQ(c->view()->superview(), homeScreen);
            // Pages count from 0 and are 375 wide, so page 2 starts at 2 x 375 = 750.
            EXPECT_EQ(c->view()->frame().origin.x, 750);
            EXPECT_EQ(containerView->frame(), c->view()->bounds());
        }
        tuneletViewController = nullptr;
        containerView.reset();
    }
}

TEST_F(TLModesTest, AbsentContainerMovesNothing) {
    auto c = makeController();
    containerView.reset();
    // Without a container the move to the home screen is refused as a whole: neither the mode nor
    // the form changes.
    c->addTuneletToHomeScreenAsGrabber(true);
    EXPECT_EQ(c->mode(), NotShown);
    EXPECT_FALSE(c->isGrabber());
    // The system-wide move differs: it records its mode even though nothing enters the window, so
    // the removal below has a mode to leave.
    c->addToSystemWideAsGrabber(true);
    EXPECT_EQ(c->mode(), SystemWide);
    EXPECT_TRUE(c->window()->subviews().empty());
    c->removeFromSystemWide();
    EXPECT_EQ(c->mode(), NotShown);
}

TEST_F(TLModesTest, RootViewCoversTheChosenPageAndTheStatusBar) {
    auto c = makeController({{"selectedHomeScreenPage", 1}});
    // Asserted first because the frame below is built on it: x is 1 x 375 for page 1, and y is -20
    // to reach up over the bar.
    ASSERT_EQ(ui::Application::shared().statusBarFrame().size.height, 20);
    c->layoutHomeScreenBaseView();
    EXPECT_EQ(c->view()->frame(), (gfx::Rect{375, -20, 375, 667}));
}

TEST_F(TLModesTest, EachLayoutPassLogsOnceAndSizesTheContainer) {
    auto c = makeController({{"addToHomescreen", true}});
    // Creation may have logged layout passes of its own; clearing makes the count below belong to
    // this one call.
    base::SystemLog::shared().clear();
    c->viewWillLayoutSubviews();
    EXPECT_EQ(logLines("1234"), 1u);
    EXPECT_EQ(containerView->frame(), c->view()->bounds());
    EXPECT_EQ(containerView->autoresizingMask(), 18u);
}

// The move is one 0.6-second animation whose layout pass runs inside it, while
// the old mode still holds: the container takes the window's size animated.
TEST_F(TLModesTest, PlacingAnimatesTheContainerOverSixTenths) {
    homeScreen->setFrame({0, 20, 320, 460});
    auto c = makeController({{"addToHomescreen", true}});
    // One second outlasts a 0.6-second animation, so whatever creation started is over before the
    // history and log are cleared and only the move is recorded.
    base::RunLoop::main().runFor(1);
    containerView->clearAnimationHistory();
    base::SystemLog::shared().clear();

    c->addToSystemWideAsGrabber(false);
    EXPECT_EQ(logLines("1234"), 1u);
    EXPECT_EQ(c->window()->orientation(), ui::InterfaceOrientation::Portrait);
    // The loop below would pass without checking anything if the history were empty.
    ASSERT_FALSE(containerView->animationHistory().empty());
    for (const auto& record : containerView->animationHistory())
        EXPECT_DOUBLE_EQ(record.duration, 0.6);
    EXPECT_EQ(containerView->frame(), c->window()->bounds());
}
