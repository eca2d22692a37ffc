/*
 * Tests screens, windows, view controllers, layout passes and damage tracking on a virtual clock.
 * Layout tests have their views and controllers append to one log and compare all of it, which
 * checks both the order and the number of calls. Damage tests change a view in a visible window,
 * read the rectangles from the screen's tracker and call didDisplay to empty it before the next
 * change. Queued layout and animations move on when a test runs the run loop, so results before
 * and after such a run can differ.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "platform/ui/Application.h"
#include "platform/ui/DisplayTracker.h"
#include "platform/ui/MarqueeLabel.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

using namespace ui;
using gfx::Rect;

namespace {

class UiWindowTest : public ui::testing::VirtualTimeTest {};

// Setting a profile changes the shared main screen, which the fixture resets afterwards. The
// status bar takes the profile's width, so phone-x gives {0, 0, 375, 44}.
TEST_F(UiWindowTest, ScreenProfilesStatusBarAndIdiom) {
    struct Case {
        const char* name;
        Rect bounds;
        double scale;
        double statusBarHeight;
        UserInterfaceIdiom idiom;
    };
    const Case cases[] = {
        {"phone", {0, 0, 375, 667}, 2, 20, UserInterfaceIdiom::Phone},
        {"phone-plus", {0, 0, 414, 736}, 3, 20, UserInterfaceIdiom::Phone},
        {"phone-x", {0, 0, 375, 812}, 3, 44, UserInterfaceIdiom::Phone},
        {"tablet", {0, 0, 768, 1024}, 2, 20, UserInterfaceIdiom::Pad},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto profile = Screen::profileNamed(c.name);
        ASSERT_TRUE(profile.has_value());
        EXPECT_EQ(Screen::nameOfProfile(*profile), c.name);
        Screen::main().setProfile(*profile);
        EXPECT_EQ(Screen::main().bounds(), c.bounds);
        EXPECT_EQ(Screen::main().scale(), c.scale);
        EXPECT_EQ(Application::shared().statusBarFrame(),
                  (Rect{0, 0, c.bounds.size.width, c.statusBarHeight}));
        EXPECT_EQ(Application::shared().userInterfaceIdiom(), c.idiom);
    }
    EXPECT_FALSE(Screen::profileNamed("watch").has_value());
}

// Windows are listed front first: a higher level wins, and among equal levels the one shown last
// leads. Alert is shown first and still heads the list, while normal2 precedes normal1 because it
// was shown after it.
TEST_F(UiWindowTest, WindowsOrderedByLevelThenLaterShownFirst) {
    auto normal1 = std::make_shared<Window>();
    auto normal2 = std::make_shared<Window>();
    auto overlay = std::make_shared<Window>();
    auto alert = std::make_shared<Window>();
    EXPECT_TRUE(normal1->isHidden()); // windows start hidden
    EXPECT_EQ(normal1->frame(), Screen::main().bounds());
    EXPECT_TRUE(Application::shared().windows().empty());

    overlay->setWindowLevel(1070);
    alert->setWindowLevel(WindowLevel::Alert);
    alert->setHidden(false);
    normal1->makeKeyAndVisible();
    overlay->setHidden(false);
    normal2->setHidden(false);
    using List = std::vector<std::shared_ptr<Window>>;
    EXPECT_EQ(Application::shared().windows(), (List{alert, overlay, normal2, normal1}));
    EXPECT_TRUE(normal1->isKeyWindow());

    normal1->setHidden(true);
    normal1->setHidden(false); // shown again: now the later one
    // A level change re-sorts a window that is already showing, here from first to last.
    alert->setWindowLevel(-1);
    EXPECT_EQ(Application::shared().windows(), (List{overlay, normal1, normal2, alert}));
    // The lists built in the expectations above were temporaries, so this is the last strong
    // reference.
    overlay.reset(); // windows are held weakly
    EXPECT_EQ(Application::shared().windows(), (List{normal1, normal2, alert}));
}

// The window's bounds swap from 375 × 667 to 667 × 375 and are turned, so its frame on the screen
// keeps the portrait size. The content follows the bounds through its flexible mask.
TEST_F(UiWindowTest, RotationTurnsContentAndKeepsItOnScreen) {
    auto window = std::make_shared<Window>();
    auto content = std::make_shared<View>(window->bounds());
    content->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    window->addSubview(content);
    window->rotateToOrientation(InterfaceOrientation::LandscapeRight, 0.3);
    EXPECT_EQ(window->bounds(), (Rect{0, 0, 667, 375}));
    EXPECT_EQ(content->bounds(), (Rect{0, 0, 667, 375}));
    Rect f = window->frame();
    EXPECT_NEAR(f.width(), 375, 1e-9);
    EXPECT_NEAR(f.height(), 667, 1e-9);
    EXPECT_FALSE(window->animationRecords().empty());
    EXPECT_EQ(window->animationRecords()[0].duration, 0.3);
    // The content's top-left corner sits at the screen's top-right in landscape right.
    gfx::Point corner = content->transformToScreen().apply(gfx::Point{0, 0});
    EXPECT_NEAR(corner.x, 375, 1e-9);
    EXPECT_NEAR(corner.y, 0, 1e-9);
    // Unknown is ignored and the window keeps the orientation it had.
    window->rotateToOrientation(InterfaceOrientation::Unknown, 0);
    EXPECT_EQ(window->orientation(), InterfaceOrientation::LandscapeRight);
}

// Holds the log by reference, so the vector must outlive the view.
class OrderLoggingView : public View {
  public:
    OrderLoggingView(std::vector<std::string>& log) : View(Rect{0, 0, 100, 100}), log_(log) {}
    void layoutSubviews() override { log_.push_back("layoutSubviews"); }
    std::vector<std::string>& log_;
};

// Shares its log with the view it creates, which puts controller and view calls into a single
// sequence.
class LoggingController : public ViewController {
  public:
    explicit LoggingController(std::vector<std::string>& log) : log(log) {}
    std::vector<std::string>& log;
    void loadView() override {
        log.push_back("loadView");
        setView(std::make_shared<OrderLoggingView>(log));
    }
    void viewDidLoad() override { log.push_back("viewDidLoad"); }
    void viewWillLayoutSubviews() override { log.push_back("viewWillLayoutSubviews"); }
    void didMoveToParentViewController(ViewController* parent) override {
        log.push_back(parent ? "didMoveTo parent" : "didMoveTo none");
    }
};

class UiViewControllerTest : public ui::testing::VirtualTimeTest {};

// The first view() loads the view and the second returns the same one, hence a single loadView.
// Joining a window queues the first layout pass; the change from 100 × 100 to 50 × 50 marks the
// view again for the second.
TEST_F(UiViewControllerTest, LazyViewAndLayoutOrder) {
    std::vector<std::string> log;
    auto controller = std::make_shared<LoggingController>(log);
    EXPECT_FALSE(controller->isViewLoaded());
    auto v = controller->view();
    EXPECT_EQ(controller->view(), v);
    auto window = std::make_shared<Window>();
    window->addSubview(v);
    base::RunLoop::main().runUntilIdle(); // the queued layout pass of a view in a window
    v->setFrame({0, 0, 50, 50});
    v->layoutIfNeeded();
    v->layoutIfNeeded(); // nothing marked: no pass
    EXPECT_EQ(log, (std::vector<std::string>{"loadView", "viewDidLoad", "viewWillLayoutSubviews",
                                             "layoutSubviews", "viewWillLayoutSubviews", "layoutSubviews"}));
    // v keeps the view alive past its controller, so the next pass has to run without
    // viewWillLayoutSubviews.
    controller.reset();
    log.clear();
    v->setNeedsLayout();
    v->layoutIfNeeded(); // the controller is gone: the view no longer calls it
    EXPECT_EQ(log, (std::vector<std::string>{"layoutSubviews"}));
}

// Logs its name when it lays out, and runs `during` then.
class NamedLayoutView : public View {
  public:
    NamedLayoutView(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
    void layoutSubviews() override {
        // The name goes in before the hook runs, so the log shows the order in which the views'
        // layouts began.
        log_.push_back(name_);
        if (during)
            during();
    }
    std::function<void()> during;

  private:
    std::string name_;
    std::vector<std::string>& log_;
};

// The window holds a and then side; a holds b, and b holds c. The cases run in order on the same
// views, so a mark or hook left by one carries into the next.
TEST_F(UiViewControllerTest, APassReachesEveryMarkedViewDeepInTheWindowAndNoOther) {
    std::vector<std::string> log;
    auto window = std::make_shared<Window>();
    auto a = std::make_shared<NamedLayoutView>("a", log);
    auto b = std::make_shared<NamedLayoutView>("b", log);
    auto c = std::make_shared<NamedLayoutView>("c", log);
    auto side = std::make_shared<NamedLayoutView>("side", log);
    b->addSubview(c);
    a->addSubview(b);
    window->addSubview(a);
    window->addSubview(side);
    // Uses up the layout queued by building the tree, so the cases start with nothing marked.
    base::RunLoop::main().runUntilIdle();
    log.clear();

    struct Case {
        const char* what;
        std::function<void()> mark;
        bool byTheQueue;
        std::vector<std::string> laidOut;
    };
    const Case cases[] = {
        {"nothing marked", [] {}, false, {}},
        {"the deepest", [&] { c->setNeedsLayout(); }, false, {"c"}},
        {"the deepest, on the next turn", [&] { c->setNeedsLayout(); }, true, {"c"}},
        {"two on one path", [&] { a->setNeedsLayout(), c->setNeedsLayout(); }, false, {"a", "c"}},
        {"one marked by another's pass",
         [&] {
             // c is below b, so the pass has yet to reach it when b marks it.
             b->during = [&] { c->setNeedsLayout(); };
             b->setNeedsLayout();
         },
         false,
         {"b", "c"}},
        {"one marked by a later sibling's pass",
         [&] {
             b->during = {};
             // side comes after a, so the pass has already left c's branch when the mark is made.
             // c stays marked for the following case, which marks nothing itself.
             side->during = [&] { c->setNeedsLayout(); };
             side->setNeedsLayout();
         },
         false,
         {"side"}},
        {"and laid out by the next pass", [] {}, false, {"c"}},
    };
    for (const Case& k : cases) {
        k.mark();
        if (k.byTheQueue)
            base::RunLoop::main().runUntilIdle();
        else
            window->layoutIfNeeded();
        side->during = {};
        EXPECT_EQ(log, k.laidOut) << k.what;
        log.clear();
    }
}

// Adding a child tells it nothing, so the first entry is the explicit call. The second comes from
// being taken from the old parent and the third from the final removal.
TEST_F(UiViewControllerTest, ChildControllers) {
    auto parent = std::make_shared<ViewController>();
    auto other = std::make_shared<ViewController>();
    std::vector<std::string> log;
    auto child = std::make_shared<LoggingController>(log);
    parent->addChildViewController(child);
    EXPECT_EQ(child->parentViewController(), parent);
    EXPECT_TRUE(log.empty()); // the caller says didMove itself
    child->didMoveToParentViewController(parent.get());
    other->addChildViewController(child); // taken from the old parent
    EXPECT_TRUE(parent->childViewControllers().empty());
    EXPECT_EQ(other->childViewControllers().size(), 1u);
    child->removeFromParentViewController();
    EXPECT_EQ(child->parentViewController(), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"didMoveTo parent", "didMoveTo none", "didMoveTo none"}));
}

class UiDamageTest : public ui::testing::VirtualTimeTest {};

TEST_F(UiDamageTest, OnlyVisibleChangesMarkTheScreen) {
    auto& tracker = Screen::main().displayTracker();
    auto window = std::make_shared<Window>(Rect{0, 0, 200, 200});
    window->setHidden(false);
    auto v = std::make_shared<View>(Rect{10, 10, 20, 20});
    window->addSubview(v);
    tracker.didDisplay();
    EXPECT_FALSE(tracker.needsDisplay());

    v->setBackgroundColor(gfx::Color::white());
    EXPECT_TRUE(tracker.needsDisplay());
    EXPECT_EQ(tracker.damage(), (std::vector<Rect>{{10, 10, 20, 20}}));
    tracker.didDisplay();

    // The centre moves from (20, 20) to (100, 100), so the two rectangles are {10, 10, 20, 20} and
    // {90, 90, 20, 20}.
    v->setCenter({100, 100}); // old and new places
    EXPECT_EQ(tracker.damage().size(), 2u);
    // Puts the window in portrait before the tracker is emptied, so that the same call further
    // down changes nothing.
    window->rotateToOrientation(InterfaceOrientation::Portrait, 0);
    tracker.didDisplay();

    // This view never joins a window, so its alpha change has no place on a screen to mark.
    auto offscreen = std::make_shared<View>(Rect{0, 0, 5, 5});
    offscreen->setAlpha(0.5);
    v->setBackgroundColor(gfx::Color::white());                     // unchanged
    window->bringSubviewToFront(v);                                 // already in front
    window->sendSubviewToBack(v);                                   // and at the back: it is the only one
    window->rotateToOrientation(InterfaceOrientation::Portrait, 0); // already so
    EXPECT_FALSE(tracker.needsDisplay());

    View::animate(0.5, [&] { v->setAlpha(0); });
    tracker.didDisplay();
    EXPECT_TRUE(tracker.needsDisplay()); // frames keep coming while it runs
    // The clock has not been run before in this test, so 0.5 is when the animation ends.
    runUntil(0.5);
    EXPECT_TRUE(tracker.needsDisplay()); // the end state still has to be drawn
    tracker.didDisplay();
    EXPECT_FALSE(tracker.needsDisplay());
}

TEST_F(UiDamageTest, DamageGoesToTheScreenOfTheViewsWindow) {
    Screen second;
    second.setSize({320, 240}, 1);
    auto& main = Screen::main().displayTracker();
    auto& other = second.displayTracker();
    auto window = std::make_shared<Window>(Rect{}, second);
    EXPECT_EQ(window->bounds(), Rect(0, 0, 320, 240)); // its own screen's size
    window->setHidden(false);
    auto v = std::make_shared<View>(Rect{10, 10, 20, 20});
    window->addSubview(v);
    auto label = std::make_shared<MarqueeLabel>(Rect{10, 100, 100, 26});
    label->setFont(gfx::Font::named(".SFUIText-Semibold", 18));
    label->setRate(18);
    label->setPauseInterval(0);
    window->addSubview(label);
    main.didDisplay();
    other.didDisplay();

    // Each change builds on the geometry left by those before it, so their order matters. Damage
    // is given in the screen's coordinates.
    struct Change {
        const char* what;
        std::function<void()> make;
        std::vector<Rect> damage;
    };
    const Change changes[] = {
        {"a move",
         [&] {
             v->setCenter({50, 50});
         },
         {{10, 10, 20, 20}, {40, 40, 20, 20}}},
        {"a new look", [&] { v->setBackgroundColor(gfx::Color::white()); }, {{40, 40, 20, 20}}},
        {"redrawn content", [&] { v->setNeedsDisplay(); }, {{40, 40, 20, 20}}},
        {"scrolling text",
         [&] {
             // Damage from setting the text is emptied first, which leaves what the scrolling
             // causes. No other change in the table runs the clock, so the scrolling stays out of
             // their damage.
             label->setText("A song title much wider than the label");
             other.didDisplay();
             runUntil(now() + 0.1);
         },
         {{10, 100, 100, 26}}},
        {"a subview reaching past it",
         [&] {
             // The parent starts at (40, 40), so (15, 15) lands at (55, 55). The subview reaches
             // to 85, past the parent's edge at 60.
             v->addSubview(std::make_shared<View>(Rect{15, 15, 30, 30}));
         },
         {{55, 55, 30, 30}}},
        {"moved with it",
         [&] {
             // A moved view damages the box around itself and what sticks out of it: {40, 40, 20,
             // 20} joined with {55, 55, 30, 30} gives {40, 40, 45, 45}, and the move adds 50 on
             // both axes.
             v->setCenter({100, 100});
         },
         {{40, 40, 45, 45}, {90, 90, 45, 45}}},
        {"that subview grown",
         [&] {
             // New bounds keep the centre, (30, 30) in the parent, so the wider subview starts at
             // (0, 15) there and at (90, 105) on the screen. Its old place lies inside the new
             // one, which leaves one rectangle.
             v->subviews()[0]->setBounds({0, 0, 60, 30});
         },
         {{90, 105, 60, 30}}},
        {"moved with its new size",
         [&] {
             // {90, 90, 20, 20} joined with {90, 105, 60, 30} gives {90, 90, 60, 45}. The clipping
             // that follows damages that whole box at its new place, since the part sticking out
             // disappears.
             v->setCenter({50, 50});
         },
         {{90, 90, 60, 45}, {40, 40, 60, 45}}},
        {"clipping it", [&] { v->setClipsToBounds(true); }, {{40, 40, 60, 45}}},
    };
    for (const auto& change : changes) {
        change.make();
        EXPECT_FALSE(main.needsDisplay()) << change.what;
        EXPECT_FALSE(other.isAllDirty()) << change.what;
        EXPECT_EQ(other.damage(), change.damage) << change.what;
        other.didDisplay();
    }
    View::animate(0.5, [&] { v->setAlpha(0.5); });
    runUntil(now() + 1);
    EXPECT_TRUE(other.isAllDirty()); // where it showed while it faded is not known
    EXPECT_FALSE(main.needsDisplay());
    label->setText("Fits");
    window->setHidden(true);
    EXPECT_FALSE(main.needsDisplay());
}

} // namespace
