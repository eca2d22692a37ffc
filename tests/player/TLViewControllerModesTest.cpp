/*
 * Moves the controller between its placements and checks where the shared container view ends up.
 * In mode 0 the container has no superview, in mode 1 it sits in the controller's view and in mode
 * 2 in its window. A table pairs a starting state with one operation and the expected result, and
 * a single loop runs each row on a new controller. The other tests cover creation, an absent
 * container, the root view's frame and the layout pass. containerView and tuneletViewController
 * outlive a loop pass, so the loops that build several controllers clear them by hand.
 */
#include "PlayerFixture.h"

#include "platform/ui/Application.h"

namespace {

// The superview expected after the operation: Page is the controller's view, Window is its window
// and None is a null superview.
enum class Parent { None, Page, Window };
enum class Op { Home, HomeGrabber, SystemWide, SystemWideGrabber, Remove, Toggle };

// State set before the operation. In the rows that hide, wantsHomeScreen picks between mode 1 and
// mode 0 afterwards, and wantsGrabber gives the form taken on the page.
struct Start {
    int64_t mode;
    bool isGrabber;
    bool wantsHomeScreen = false;
    bool wantsGrabber = false;
    bool displayingApp = false;
};

// A row that omits the trailing displayingApp expects false, so with a start of true it asserts
// that the operation put the app away.
struct TransitionCase {
    const char* name;
    Start start;
    Op op;
    int64_t mode;
    bool isGrabber;
    Parent parent;
    bool displayingApp = false;
};

// For example, "hide, setting on, back as grabber" starts in the window at mode 2 in full form
// with both wishes set. Removal must then give mode 1, grabber form and the page as parent. With
// the home screen setting off, the next row ends at mode 0 and keeps its grabber form, although
// wantsGrabber is false.
const TransitionCase kTransitions[] = {
    {"home from hidden", {0, false}, Op::Home, 1, false, Parent::Page},
    {"home from system-wide puts the app away",
     {2, false, false, false, true},
     Op::Home,
     1,
     false,
     Parent::Page},
    {"home as grabber keeps the app",
     {2, false, false, false, true},
     Op::HomeGrabber,
     1,
     true,
     Parent::Page,
     true},
    {"home form change", {1, false}, Op::HomeGrabber, 1, true, Parent::Page},
    {"home same form does nothing",
     {1, true, false, false, true},
     Op::HomeGrabber,
     1,
     true,
     Parent::Page,
     true},
    {"show from page puts the app away",
     {1, false, false, false, true},
     Op::SystemWide,
     2,
     false,
     Parent::Window},
    {"show from hidden", {0, true}, Op::SystemWide, 2, false, Parent::Window},
    {"show grabber while full keeps the app",
     {2, false, false, false, true},
     Op::SystemWideGrabber,
     2,
     true,
     Parent::Window,
     true},
    {"show twice does nothing", {2, false}, Op::SystemWide, 2, false, Parent::Window},
    {"hide, setting on, back as grabber", {2, false, true, true}, Op::Remove, 1, true, Parent::Page},
    {"hide, setting off, gone and form kept", {2, true}, Op::Remove, 0, true, Parent::None},
    {"hide on the page changes at most the form", {1, true, true, false}, Op::Remove, 1, false, Parent::Page},
    {"toggle from the page", {1, true, true, true}, Op::Toggle, 2, false, Parent::Window},
    {"toggle from system-wide, setting on", {2, false, true, true}, Op::Toggle, 1, true, Parent::Page},
    {"toggle from hidden, setting off, stays hidden", {0, false}, Op::Toggle, 0, false, Parent::None},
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
        // The container is attached by hand to match the starting mode, so that view tree and mode
        // agree before the operation. Mode 0 attaches nothing.
        if (s.mode == 1)
            c->view()->addSubview(containerView);
        else if (s.mode == 2)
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
        std::shared_ptr<ui::View> expectedParent = t.parent == Parent::Page ? c->view()
                                                   : t.parent == Parent::Window
                                                       ? std::shared_ptr<ui::View>(c->window())
                                                       : nullptr;
        EXPECT_EQ(containerView->superview(), expectedParent);
        // These pointers would otherwise carry this row's controller and container into the next
        // one.
        tuneletViewController = nullptr;
        containerView->removeFromSuperview();
        containerView.reset();
    }
}

TEST_F(TLModesTest, CreationFollowsTheHomeScreenSetting) {
    for (bool onHomeScreen : {true, false}) {
        SCOPED_TRACE(onHomeScreen);
        auto c = makeController({{"addToHomescreen", onHomeScreen}, {"selectedHomeScreenPage", 2}});
        EXPECT_EQ(c->mode(), onHomeScreen ? 1 : 0);
        EXPECT_FALSE(c->isGrabber());
        EXPECT_FALSE(c->window()->isHidden());
        EXPECT_TRUE(c->window()->subviews().empty());
        EXPECT_EQ(containerView->superview(), onHomeScreen ? c->view() : nullptr);
        if (onHomeScreen) {
            EXPECT_EQ(c->view()->superview(), homeScreen);
            // Page 2 starts two page widths in: 2 × 375 = 750.
            EXPECT_EQ(c->view()->frame().origin.x, 750);
            EXPECT_EQ(containerView->frame(), c->view()->bounds());
        }
        tuneletViewController = nullptr;
        containerView.reset();
    }
}

// Without a container a home screen request is dropped whole: mode and form stay as they were. A
// system-wide request still switches to mode 2 but adds nothing to the window, and removal still
// returns to mode 0.
TEST_F(TLModesTest, AbsentContainerMovesNothing) {
    auto c = makeController();
    containerView.reset();
    c->addTuneletToHomeScreenAsGrabber(true);
    EXPECT_EQ(c->mode(), 0);
    EXPECT_FALSE(c->isGrabber());
    c->addToSystemWideAsGrabber(true);
    EXPECT_EQ(c->mode(), 2);
    EXPECT_TRUE(c->window()->subviews().empty());
    c->removeFromSystemWide();
    EXPECT_EQ(c->mode(), 0);
}

TEST_F(TLModesTest, RootViewCoversTheChosenPageAndTheStatusBar) {
    auto c = makeController({{"selectedHomeScreenPage", 1}});
    ASSERT_EQ(ui::Application::shared().statusBarFrame().size.height, 20);
    c->layoutHomeScreenBaseView();
    // Page 1 gives x = 1 × 375, and y is minus the status bar height of 20, so the view reaches up
    // behind the bar.
    EXPECT_EQ(c->view()->frame(), (gfx::Rect{375, -20, 375, 667}));
}

TEST_F(TLModesTest, EachLayoutPassLogsOnceAndSizesTheContainer) {
    auto c = makeController({{"addToHomescreen", true}});
    // Creation may have logged already; clearing here leaves just the lines of the pass under
    // test.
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
    // Lets work left from creation finish, so that the history and log cleared next hold nothing
    // but the move.
    base::RunLoop::main().runFor(1);
    containerView->clearAnimationHistory();
    base::SystemLog::shared().clear();

    c->addToSystemWideAsGrabber(false);
    EXPECT_EQ(logLines("1234"), 1u);
    EXPECT_EQ(c->window()->orientation(), ui::InterfaceOrientation::Portrait);
    // An empty history would let the duration loop below pass without checking anything.
    ASSERT_FALSE(containerView->animationHistory().empty());
    for (const auto& record : containerView->animationHistory())
        EXPECT_DOUBLE_EQ(record.duration, 0.6);
    // The loop has not turned since the move, so the container's frame must hold its final value
    // at once, not after 0.6 seconds.
    EXPECT_EQ(containerView->frame(), c->window()->bounds());
}
