/*
 * Drives QVAppManager against the process-wide shell: finding apps by bundle identifier, opening
 * them in front or suspended, moving a running app's scene and naming the app in front. The
 * fixture presses home and runs the main loop until idle around each test, so no app left in front
 * carries over. Tests that leave a class out of the registry rely on TearDown to bring it back.
 * After an open that is not suspended, they drain the global queue and then run the main loop
 * before checking the result.
 */
#include "MediaShell.h"

#include "media/QVAppManager.h"
#include "platform/base/RunLoop.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/springboard/SBApplication.h"
#include "platform/springboard/SBApplicationController.h"
#include "platform/springboard/Shell.h"
#include "platform/springboard/SpringBoard.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace {

using springboard::Shell;

class MediaAppManager : public testing::Test {
  protected:
    void SetUp() override {
        Shell::shared().pressHome();
        base::RunLoop::main().runUntilIdle();
    }
    void TearDown() override {
        // The drain comes before the loop, so main-thread work posted by a queued block still runs
        // inside the test that caused it.
        base::GlobalQueue::drain();
        base::RunLoop::main().runUntilIdle();
        rt::ClassRegistry::shared().restoreAll();
        Shell::shared().pressHome();
        base::RunLoop::main().runUntilIdle();
    }

    static std::shared_ptr<SBApplication> installed(const char* bundleID) {
        return Shell::shared().applicationController()->applicationWithBundleIdentifier(bundleID);
    }
    static QVAppManager& manager() { return *QVAppManager::sharedInstance(); }
};

TEST_F(MediaAppManager, SharedInstanceIsOneObjectAcrossThreads) {
    std::vector<QVAppManager*> seen(8);
    std::vector<std::thread> threads;
    // Each thread writes only its own element and the vector is not resized, so no lock is needed;
    // the joins come before the first read.
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = QVAppManager::sharedInstance().get(); });
    for (auto& t : threads)
        t.join();
    std::set<QVAppManager*> distinct(seen.begin(), seen.end());
    EXPECT_EQ(distinct.size(), 1u);
    EXPECT_EQ(*distinct.begin(), QVAppManager::sharedInstance().get());
}

TEST_F(MediaAppManager, AppWithBundleIDGivesTheShellsObjectOrNone) {
    auto music = installed("com.apple.Music");
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(manager().appWithBundleID("com.apple.Music"), music);
    EXPECT_EQ(manager().appWithBundleID("com.example.notinstalled"), nullptr);
    EXPECT_EQ(manager().appWithBundleID(""), nullptr);

    // The same identifier resolved a moment ago, so a null here shows that the controller is
    // looked up at each call and not kept from an earlier one.
    rt::ClassRegistry::shared().leaveOut("SBApplicationController");
    EXPECT_EQ(manager().appWithBundleID("com.apple.Music"), nullptr);
}

TEST_F(MediaAppManager, OpenNotSuspendedReturnsBeforeTheAppComesToTheFront) {
    auto weather = installed("com.apple.weather");
    ASSERT_NE(weather, nullptr);
    manager().openApp(weather, false);
    // Nothing has run on the main thread yet, so the app cannot be in front.
    EXPECT_EQ(manager().currentApp(), nullptr);

    base::GlobalQueue::drain();
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(manager().currentApp(), weather);
    EXPECT_FALSE(weather->isBackgrounded());
}

TEST_F(MediaAppManager, OpenSuspendedLaunchesInTheBackground) {
    auto calendar = installed("com.apple.mobilecal");
    ASSERT_NE(calendar, nullptr);
    ASSERT_FALSE(calendar->isRunning());
    manager().openApp(calendar, true);
    // Checked without draining or running anything: a suspended launch has to be complete when
    // openApp returns. The loop runs afterwards so that a late activation would show up as the
    // current app.
    EXPECT_TRUE(calendar->isRunning());
    EXPECT_TRUE(calendar->isBackgrounded());
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(manager().currentApp(), nullptr);
}

TEST_F(MediaAppManager, SetAppMovesARunningAppsSceneAndLeavesOthersAlone) {
    auto notes = installed("com.apple.mobilenotes");
    ASSERT_TRUE(Shell::shared().launch("com.apple.mobilenotes"));
    base::RunLoop::main().runUntilIdle();
    ASSERT_FALSE(notes->isBackgrounded());

    manager().setApp(notes, true);
    EXPECT_TRUE(notes->isBackgrounded());
    // No loop run separates the calls from the checks, so setApp must change the scene before it
    // returns.
    manager().setApp(notes, false);
    EXPECT_FALSE(notes->isBackgrounded());

    // Never launched: no scene, so nothing happens.
    auto maps = installed("com.apple.Maps");
    ASSERT_FALSE(maps->isRunning());
    // An app without a scene counts as backgrounded, so asking for the foreground must leave both
    // answers as they were.
    manager().setApp(maps, false);
    EXPECT_FALSE(maps->isRunning());
    EXPECT_TRUE(maps->isBackgrounded());
    manager().setApp(nullptr, true);
}

TEST_F(MediaAppManager, CurrentAppFollowsTheTopDisplay) {
    EXPECT_EQ(manager().currentApp(), nullptr);
    ASSERT_TRUE(Shell::shared().launch("com.apple.Music"));
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(manager().currentApp(), installed("com.apple.Music"));

    rt::ClassRegistry::shared().leaveOut("SpringBoard");
    EXPECT_EQ(manager().currentApp(), nullptr);
}

TEST_F(MediaAppManager, AbsentObjectsTurnCallsIntoNothing) {
    auto mail = installed("com.apple.mobilemail");
    rt::ClassRegistry::shared().leaveOut("LSApplicationWorkspace");
    manager().openApp(mail, false);
    // An open that is not suspended finishes later, so the queue and the loop must both run before
    // "not running" proves anything.
    base::GlobalQueue::drain();
    base::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(mail->isRunning());
    EXPECT_EQ(manager().currentApp(), nullptr);

    manager().openApp(nullptr, false);
    manager().openApp(nullptr, true);
    base::GlobalQueue::drain();
    base::RunLoop::main().runUntilIdle();
}

} // namespace
