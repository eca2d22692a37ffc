/*
 * Boots the one shell of the process on virtual time, with a hook tweak installed, and drives it
 * by touches, buttons and direct calls. The environment boots it before the first test and keeps
 * the boot's log lines; the fixture then brings the shell back to its first home screen page and
 * clears the log ahead of each test. What the hooks did is read from exact log lines, the rest
 * from the shell's state and its controllers. Shell, run loop, log and class registry are shared
 * by the tests, so volume levels and running apps carry over, and tests undo what could disturb
 * the next.
 */
#include "platform/springboard/Shell.h"
#include "platform/activator/LAActivator.h"
#include "platform/base/Clock.h"
#include "platform/base/DeviceRoot.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SystemLog.h"
#include "platform/mediaremote/DemoPlayer.h"
#include "platform/mediaremote/MediaRemoteService.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/runtime/KeyValue.h"
#include "platform/springboard/LSApplicationWorkspace.h"
#include "platform/springboard/SBApplicationController.h"
#include "platform/springboard/SBHUDController.h"
#include "platform/springboard/SBIconController.h"
#include "platform/springboard/SBMediaController.h"
#include "platform/springboard/SpringBoard.h"
#include "platform/ui/Application.h"
#include "platform/ui/TouchSequences.h"
#include "platform/ui/Window.h"
#include "support/ProcessMediaSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;
using springboard::Shell;
using springboard::ShellState;

namespace {

// The process id keeps test processes running side by side out of each other's folders. The path
// is the same on each call, so TearDown removes the very tree that SetUp filled.
fs::path deviceRoot() {
    return fs::temp_directory_path() / ("tl-shell-" + std::to_string(getpid()));
}

// Boots the one shell of the process, with the hook tweak installed, on the virtual clock.
class ShellEnvironment : public testing::Environment {
  public:
    // The order matters: the clock is replaced before boot so that the shell's timers run on
    // virtual time, and the tweak and its filter are on disk before boot is called.
    void SetUp() override {
        base::RunLoop::main().setClock(std::make_shared<base::VirtualClock>());
        fs::path folder = deviceRoot() / "Library/MobileSubstrate/DynamicLibraries";
        fs::create_directories(folder);
        // Overwriting lets a run succeed where an earlier process with the same id left its folder
        // behind; without it copy_file would fail on the existing file.
        fs::copy_file(HOOK_TWEAK, folder / "ShellHooks.so", fs::copy_options::overwrite_existing);
        // The stream is a temporary, destroyed at the end of this statement, so the filter is
        // flushed and closed before the shell boots.
        std::ofstream(folder / "ShellHooks.plist")
            << "{ Filter = { Bundles = ( \"com.apple.springboard\" ); }; }";
        // Cleared right before boot, so that bootLog holds lines from the boot and what it queued
        // on the run loop, and nothing earlier.
        base::SystemLog::shared().clear();
        Shell::shared().boot({.deviceRoot = deviceRoot()});
        base::RunLoop::main().runUntilIdle();
        bootLog = base::SystemLog::shared().lines();
    }
    // Kept apart from the system log because ShellTest::SetUp clears that log before a test body
    // can look at it. Static, since boot happens once and a test has no pointer to the
    // environment.
    static inline std::vector<std::string> bootLog;
    void TearDown() override { fs::remove_all(deviceRoot()); }
};
// Initialising this pointer registers the environment before main runs the tests. GoogleTest takes
// ownership and deletes it, so it must come from new and must not be deleted here.
[[maybe_unused]] testing::Environment* const kEnvironment =
    testing::AddGlobalTestEnvironment(new ShellEnvironment);

// Counts lines equal to the whole text, not lines containing it, among those logged since the last
// clear. A changed field such as before=1 therefore counts as a different line.
size_t countLines(const std::string& line) {
    auto lines = base::SystemLog::shared().lines();
    return size_t(std::count(lines.begin(), lines.end(), line));
}

// Goes through the shell and not through SBIconController::sharedInstance(), which answers null
// once that class is left out of the registry.
std::shared_ptr<SBIconScrollView> scrollView() {
    return Shell::shared().iconController()->_rootFolderController()->contentView()->scrollView();
}

// Plays a touch sequence to its end in virtual time. The extra second leaves room for what the
// touch sets off, such as a launch or a page settling, and the player stays in scope until then.
void play(const ui::TouchSequence& sequence) {
    ui::TouchSequencePlayer player;
    player.play(sequence);
    base::RunLoop::main().runFor(sequence.duration() + 1);
}

// Fixture that starts a test at the home screen, on page 0, with an empty log. It doesn't reset
// volume, running apps or the media source.
class ShellTest : public testing::Test {
  protected:
    void SetUp() override {
        Shell::shared().pressHome();
        scrollView()->scrollToPage(0, false);
        base::RunLoop::main().runUntilIdle();
        // Cleared last, since going home from an app left in front by the previous test logs a
        // front change that would spoil the counts.
        base::SystemLog::shared().clear();
    }
    // Puts back classes that a test left out, even when an assertion ended that test early;
    // otherwise the shared instances would stay null for the tests after it.
    void TearDown() override { rt::ClassRegistry::shared().restoreAll(); }
};

// Reads the saved boot log, because the live one has been cleared by now. The remaining checks pin
// the geometry and object identity that other tests build on.
TEST_F(ShellTest, BootRunsTheHookedInitialLayoutOnceAfterTheShellsOwn) {
    const auto& boot = ShellEnvironment::bootLog;
    EXPECT_EQ(std::count(boot.begin(), boot.end(), "hook initial-layout 1 before=0 after=1"), 1);
    auto icons = SBIconController::sharedInstance();
    ASSERT_TRUE(icons);
    auto root = icons->_rootFolderController();
    ASSERT_TRUE(root);
    // Repeated calls must hand out the same objects, and the way through the shared instance must
    // end at the same scroll view as the way through the shell.
    EXPECT_EQ(root, icons->_rootFolderController());
    EXPECT_EQ(root->contentView(), icons->_rootFolderController()->contentView());
    EXPECT_EQ(root->contentView()->scrollView(), scrollView());
    // The scroll view fills the 375 by 667 screen below the 20-point status bar: 667 - 20 = 647.
    EXPECT_EQ(scrollView()->frame(), (gfx::Rect{0, 20, 375, 647}));
    EXPECT_EQ(scrollView()->numberOfPages(), 3u);
    EXPECT_EQ(Shell::shared().state().currentPage, 0);
    EXPECT_EQ(SpringBoard::sharedApplication()->statusBarFrame(), (gfx::Rect{0, 0, 375, 20}));
}

// Each setNeedsLayout makes the following layoutIfNeeded do a real pass, so two rounds give two
// hook lines. A placed=0 line would mean that the hook ran before the pages were in place.
TEST_F(ShellTest, ScrollViewLayoutPassesRunTheHookAfterThePagesArePlaced) {
    scrollView()->setNeedsLayout();
    scrollView()->layoutIfNeeded();
    scrollView()->setNeedsLayout();
    scrollView()->layoutIfNeeded();
    EXPECT_EQ(countLines("hook scroll-layout placed=1"), 2u);
    EXPECT_EQ(countLines("hook scroll-layout placed=0"), 0u);
}

TEST_F(ShellTest, TappingAnIconLaunchesToTheFrontAndHomeReturns) {
    auto springBoard = SpringBoard::sharedApplication();
    auto notes =
        SBApplicationController::sharedInstance()->applicationWithBundleIdentifier("com.apple.mobilenotes");
    ASSERT_TRUE(notes);
    // A point for the tap to land on; it needs the page showing the icon to be in view, which
    // SetUp sees to by scrolling to page 0.
    auto at = Shell::shared().iconCenter("com.apple.mobilenotes");
    ASSERT_TRUE(at);
    play(ui::TouchSequence::tap(*at));

    EXPECT_EQ(springBoard->_accessibilityFrontMostApplication(), notes);
    EXPECT_EQ(springBoard->_accessibilityTopDisplay(), notes);
    EXPECT_TRUE(notes->processState()->isRunning());
    EXPECT_FALSE(notes->isBackgrounded());
    EXPECT_FALSE(notes->window()->isHidden());
    EXPECT_EQ(notes->window()->frame(), (gfx::Rect{0, 0, 375, 667}));
    EXPECT_EQ(countLines("hook front com.apple.mobilenotes before=0 after=1 home=0"), 1u);
    EXPECT_EQ(LAActivator::sharedInstance()->currentEventMode(), "application");
    EXPECT_EQ(Shell::shared().state().frontApp, "com.apple.mobilenotes");

    Shell::shared().pressHome();
    EXPECT_EQ(countLines("hook front none before=0 after=1 home=1"), 1u);
    EXPECT_EQ(springBoard->_accessibilityFrontMostApplication(), nullptr);
    // Going home doesn't end the app: its process keeps running while it is marked as backgrounded
    // and its window is hidden.
    EXPECT_TRUE(notes->isRunning());
    EXPECT_TRUE(notes->isBackgrounded());
    EXPECT_TRUE(notes->window()->isHidden());
    EXPECT_EQ(LAActivator::sharedInstance()->currentEventMode(), "springboard");
    ShellState state = Shell::shared().state();
    EXPECT_TRUE(state.atHomescreen);
    EXPECT_FALSE(state.frontApp);
    EXPECT_TRUE(state.backgrounded.at("com.apple.mobilenotes"));

    // Home at the home screen is no front change.
    Shell::shared().pressHome();
    // The count is still the one from the first press, so the second press ran no front-change
    // hook.
    EXPECT_EQ(countLines("hook front none before=0 after=1 home=1"), 1u);
}

// The second launch comes without a press of home in between, so the first app must be
// backgrounded by the switch itself. The unknown identifier is refused and leaves the timer app in
// front, which the rotation then reaches.
TEST_F(ShellTest, SwitchingAppsBackgroundsTheOneLeftAndRotationFollowsTheFrontApp) {
    ASSERT_TRUE(Shell::shared().launch("com.apple.weather"));
    ASSERT_TRUE(Shell::shared().launch("com.apple.mobiletimer"));
    auto apps = SBApplicationController::sharedInstance();
    EXPECT_TRUE(apps->applicationWithBundleIdentifier("com.apple.weather")->isBackgrounded());
    EXPECT_FALSE(Shell::shared().launch("com.example.missing"));

    EXPECT_TRUE(Shell::shared().rotate(3));
    EXPECT_EQ(Shell::shared().state().orientation, 3);
    EXPECT_EQ(apps->applicationWithBundleIdentifier("com.apple.mobiletimer")->window()->orientation(),
              ui::InterfaceOrientation::LandscapeRight);
    // Orientations run from 1 to 4 as in UIKit, so 5 is refused even with an app in front.
    EXPECT_FALSE(Shell::shared().rotate(5));
    Shell::shared().pressHome();
    // At the home screen a valid orientation is refused too, and the state reads portrait, 1,
    // although the app was last turned to 3.
    EXPECT_FALSE(Shell::shared().rotate(2));
    EXPECT_EQ(Shell::shared().state().orientation, 1);
}

// Pages are 375 points wide, so page 1 rests at offset 375 and page 2, the last of three, at 750.
// Dragging left moves to a higher page, dragging right to a lower one.
TEST_F(ShellTest, DraggingThePagesSettlesOnAPage) {
    play(ui::TouchSequence::drag({{300, 300}, {60, 300}}, 0.4));
    EXPECT_EQ(Shell::shared().state().currentPage, 1);
    EXPECT_DOUBLE_EQ(scrollView()->contentOffsetX(), 375);
    // A short slow drag springs back; the last page cannot be passed.
    play(ui::TouchSequence::drag({{200, 300}, {170, 300}}, 0.5));
    EXPECT_EQ(Shell::shared().state().currentPage, 1);
    // The first of these two drags reaches page 2; the second pushes against the end and must
    // leave the offset at 750.
    play(ui::TouchSequence::drag({{300, 300}, {40, 300}}, 0.4));
    play(ui::TouchSequence::drag({{300, 300}, {40, 300}}, 0.4));
    EXPECT_EQ(Shell::shared().state().currentPage, 2);
    EXPECT_DOUBLE_EQ(scrollView()->contentOffsetX(), 750);
    play(ui::TouchSequence::drag({{60, 300}, {340, 300}}, 0.4));
    EXPECT_EQ(Shell::shared().state().currentPage, 1);
}

// A press takes effect when the run loop turns, which is why each one is followed by runUntilIdle.
// One step is 1/16, so 0.5 goes up to 0.5625 and back down to 0.5.
TEST_F(ShellTest, VolumeButtonsStepAndShowTheOverlayForOneAndAHalfSeconds) {
    auto& loop = base::RunLoop::main();
    auto media = SBMediaController::sharedInstance();
    ASSERT_TRUE(media);
    int posted = 0;
    auto token = base::NotificationCenter::defaultCenter().addObserver(
        SBMediaController::kVolumeDidChangeNotification, [&](const base::Notification&) { ++posted; });
    media->setVolume(0.5f);
    Shell::shared().pressVolumeUp();
    loop.runUntilIdle();
    EXPECT_FLOAT_EQ(media->volume(), 0.5625f);
    // One notification comes from setVolume and one from the button step.
    EXPECT_EQ(posted, 2);
    EXPECT_TRUE(Shell::shared().state().hudVisible);
    loop.runFor(1.4);
    Shell::shared().pressVolumeDown();
    loop.runUntilIdle();
    // The second press, 1.4 s after the first, starts the 1.5 s anew: the overlay still shows
    // after 1.49 s and is gone after 1.51 s.
    loop.runFor(1.49);
    EXPECT_TRUE(SBHUDController::sharedHUDController()->isHUDVisible());
    loop.runFor(0.02);
    EXPECT_FALSE(Shell::shared().state().hudVisible);
    EXPECT_FLOAT_EQ(media->volume(), 0.5f);

    // Suppressing hides the overlay but not the change: the level still rises from 0.5 to 0.5625.
    media->setSuppressHUD(true);
    Shell::shared().pressVolumeUp();
    loop.runUntilIdle();
    EXPECT_FALSE(Shell::shared().state().hudVisible);
    media->setSuppressHUD(false);

    Shell::shared().pressVolumeUp();
    // Cancelled before the loop turns, the press is dropped, and the level stays at the 0.5625
    // left by the suppressed step.
    media->_cancelPendingVolumeChange();
    loop.runUntilIdle();
    EXPECT_FLOAT_EQ(media->volume(), 0.5625f);

    Shell::shared().pressVolumeUp();
    loop.runUntilIdle();
    SBHUDController::sharedHUDController()->_tearDown();
    EXPECT_FALSE(Shell::shared().state().hudVisible);
    // The observer writes to the local counter by reference, so it has to be gone before this
    // function returns.
    base::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(ShellTest, VolumeIsClampedAndWholeStepsReachTheEnds) {
    auto media = Shell::shared().mediaController();
    struct Case {
        float set, expected;
    } cases[] = {{2.0f, 1.0f}, {-0.5f, 0.0f}, {0.25f, 0.25f}};
    for (const Case& c : cases) {
        media->setVolume(c.set);
        EXPECT_FLOAT_EQ(media->volume(), c.expected) << c.set;
    }
    media->setVolume(0.25f);
    // Not a number can't be clamped into the range, so it is ignored and the level set just before
    // stays.
    media->setVolume(std::nanf(""));
    EXPECT_FLOAT_EQ(media->volume(), 0.25f);
    media->setVolume(1);
    // Sixteen steps of 1/16 lead from 1 to 0 and the last four must stay there. Sixteenths are
    // exact in binary, hence the exact comparison with 0 below.
    for (int i = 0; i < 20; ++i) {
        Shell::shared().pressVolumeDown();
        base::RunLoop::main().runUntilIdle();
    }
    EXPECT_EQ(media->volume(), 0.0f);
    SBHUDController::sharedHUDController()->_tearDown();
}

// A source with an output volume of its own, as a followed desktop player has.
class VolumeSource final : public MediaSource {
  public:
    std::optional<std::string> nowPlayingApplication() const override { return std::nullopt; }
    base::Dictionary nowPlayingInfo() const override { return {}; }
    bool isPlaying() const override { return false; }
    void handleCommand(MRMediaRemoteCommand) override {}
    std::optional<float> volume() const override { return level; }
    // Answering false says that there is no volume here to set. The phone then changes its own
    // level, as the test below shows with 0.375. A change made this way isn't announced by the
    // source itself.
    bool setVolume(float volume) override {
        if (!level)
            return false;
        level = volume;
        return true;
    }
    // A change made in the player itself.
    void playerSets(std::optional<float> volume) {
        // Stored before the announcement, so that whoever reads the volume in response gets the
        // new level.
        level = volume;
        volumeDidChange();
    }
    // Empty means that the player has no volume of its own. Tests also write it directly to change
    // the level without an announcement.
    std::optional<float> level;
};

TEST_F(ShellTest, TheSourcesOwnVolumeIsTheOneReadSetAndStepped) {
    auto& loop = base::RunLoop::main();
    auto media = SBMediaController::sharedInstance();
    // Sets the phone's own level before the observer is added, so it isn't counted; 0.25 is what
    // must come back once the source has no volume.
    media->setVolume(0.25f);
    int posted = 0;
    auto token = base::NotificationCenter::defaultCenter().addObserver(
        SBMediaController::kVolumeDidChangeNotification, [&](const base::Notification&) { ++posted; });
    auto source = std::make_shared<VolumeSource>();
    source->level = 0.5f;
    MediaRemoteService::shared().setSource(source);
    EXPECT_EQ(posted, 1);
    EXPECT_FLOAT_EQ(media->volume(), 0.5f);

    media->setVolume(0.75f);
    EXPECT_EQ(source->level, 0.75f);
    Shell::shared().pressVolumeUp();
    loop.runUntilIdle();
    EXPECT_EQ(source->level, 0.8125f);
    EXPECT_TRUE(Shell::shared().state().hudVisible);
    source->playerSets(0.125f);
    // The four are the new source, setVolume, the button step from 0.75 to 0.8125, and the
    // player's own change.
    EXPECT_EQ(posted, 4);
    EXPECT_FLOAT_EQ(media->volume(), 0.125f);

    // A player without a volume of its own: the phone's level, untouched meanwhile, applies again.
    source->playerSets(std::nullopt);
    EXPECT_FLOAT_EQ(media->volume(), 0.25f);
    media->setVolume(0.375f);
    EXPECT_FALSE(source->level);
    EXPECT_FLOAT_EQ(media->volume(), 0.375f);

    source->level = 0.5f;
    testsupport::restoreDemoPlayer();
    EXPECT_FLOAT_EQ(media->volume(), 0.375f);
    // Three more since the fourth: the player losing its volume, setVolume to 0.375, and the
    // return of the demo player. The direct write to level posts nothing.
    EXPECT_EQ(posted, 7);
    SBHUDController::sharedHUDController()->_tearDown();
    base::NotificationCenter::defaultCenter().removeObserver(token);
}

// Leaving a class out makes its shared accessor answer null, while the shell keeps its own
// objects. From here on the test therefore reaches the controllers through Shell::shared().
TEST_F(ShellTest, LeftOutClassesAnswerNothingWhileThePhoneKeepsWorking) {
    auto& registry = rt::ClassRegistry::shared();
    for (const char* name : {"SpringBoard", "SBIconController", "SBMediaController", "SBHUDController",
                             "SBApplicationController", "LSApplicationWorkspace"})
        registry.leaveOut(name);
    EXPECT_FALSE(SpringBoard::sharedApplication());
    EXPECT_FALSE(SBIconController::sharedInstance());
    EXPECT_FALSE(SBMediaController::sharedInstance());
    EXPECT_FALSE(SBHUDController::sharedHUDController());
    EXPECT_FALSE(SBApplicationController::sharedInstance());
    EXPECT_FALSE(LSApplicationWorkspace::defaultWorkspace());

    // The hardware and the front display still work, the hooks still run.
    Shell::shared().setVolume(0.5f);
    Shell::shared().pressVolumeUp();
    base::RunLoop::main().runUntilIdle();
    EXPECT_FLOAT_EQ(Shell::shared().state().volume, 0.5625f);
    Shell::shared().hudController()->_tearDown();
    EXPECT_TRUE(Shell::shared().launch("com.apple.weather"));
    EXPECT_EQ(countLines("hook front com.apple.weather before=0 after=1 home=0"), 1u);
    // The media controller needs the app registry to name the playing app.
    MediaRemoteService::shared().demoPlayer()->play();
    EXPECT_FALSE(Shell::shared().mediaController()->nowPlayingApplication());
    // Stopped so that the demo player isn't still playing when the next test starts.
    MediaRemoteService::shared().demoPlayer()->stop();
}

// The answer comes at once on the calling queue, but the launch waits for the main run loop: after
// the drain the home screen is still in front.
TEST_F(ShellTest, WorkspaceOpensFromTheGlobalQueueOnTheMainThread) {
    auto workspace = LSApplicationWorkspace::defaultWorkspace();
    ASSERT_TRUE(workspace);
    // Each flag starts as the opposite of what is expected, so a block that never ran would fail
    // the test. The block writes them by reference, and drain must finish before they are read.
    bool accepted = false, unknown = true;
    base::GlobalQueue::async([&] {
        accepted = workspace->openApplicationWithBundleID("com.apple.Maps");
        unknown = workspace->openApplicationWithBundleID("com.example.none");
    });
    base::GlobalQueue::drain();
    EXPECT_TRUE(accepted);
    EXPECT_FALSE(unknown);
    EXPECT_TRUE(Shell::shared().state().atHomescreen);
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(Shell::shared().state().frontApp, "com.apple.Maps");
    EXPECT_EQ(countLines("hook front com.apple.Maps before=0 after=1 home=0"), 1u);
}

TEST_F(ShellTest, FirstPlayLaunchesMusicInTheBackgroundAndItsScreenFollowsInFront) {
    auto player = MediaRemoteService::shared().demoPlayer();
    auto music = Shell::shared().applicationController()->applicationWithBundleIdentifier("com.apple.Music");
    auto media = SBMediaController::sharedInstance();
    // Starts from a stopped player, whatever earlier tests did, so that no app counts as playing.
    player->stop();
    EXPECT_FALSE(media->nowPlayingApplication());

    player->play();
    EXPECT_TRUE(music->isRunning());
    EXPECT_TRUE(music->isBackgrounded());
    EXPECT_TRUE(Shell::shared().state().atHomescreen);
    EXPECT_EQ(media->nowPlayingApplication(), music);

    // In the background the screen stands still; in front it refreshes each second.
    uint64_t frozen = music->screenUpdates();
    base::RunLoop::main().runFor(3);
    EXPECT_EQ(music->screenUpdates(), frozen);
    Shell::shared().launch("com.apple.Music");
    // Read after the launch, so that updates made by coming to the front aren't counted. In 3.5 s
    // the refreshes at 1, 2 and 3 s fall due, and the half second keeps clear of the fourth.
    uint64_t front = music->screenUpdates();
    base::RunLoop::main().runFor(3.5);
    EXPECT_EQ(music->screenUpdates(), front + 3);
    player->stop();
}

} // namespace

// fontconfig keeps its caches for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer looks this function up by its C name, hence the extern "C", and passes over
    // leaks whose stack matches the pattern.
    return "leak:libfontconfig.so\n";
}
