// The one path that leaves the main thread: launching an app from the global
// queue, whose task hops back to main through the workspace. Built and run
// under the thread sanitizer by scripts/test as well as in the usual presets.
#include "media/QVAppManager.h"
#include "platform/base/RunLoop.h"
#include "platform/springboard/SBApplication.h"
#include "platform/springboard/SBApplicationController.h"
#include "platform/springboard/Shell.h"
#include "support/BootedShellEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using springboard::Shell;

[[maybe_unused]] testing::Environment* const kEnvironment =
    testing::AddGlobalTestEnvironment(new testsupport::BootedShellEnvironment("tl-threads"));

std::shared_ptr<SBApplication> installed(const char* bundleID) {
    return Shell::shared().applicationController()->applicationWithBundleIdentifier(bundleID);
}

// Turns the main loop while other threads work, until `done` says so.
template <class Done> void turnMainUntil(Done done) {
    while (!done()) {
        base::RunLoop::main().runUntilIdle();
        std::this_thread::yield();
    }
    base::RunLoop::main().runUntilIdle();
}

TEST(ReliabilityThreads, AppsOpenedFromTheGlobalQueueReachTheFrontOnMain) {
    const char* ids[] = {"com.apple.weather", "com.apple.mobilecal", "com.apple.mobilenotes",
                         "com.apple.Maps"};
    std::vector<std::shared_ptr<SBApplication>> apps;
    for (const char* id : ids) {
        apps.push_back(installed(id));
        ASSERT_NE(apps.back(), nullptr) << id;
    }
    // Launch requests while the main loop is turning, as a tap does.
    std::atomic<bool> drained = false;
    for (int round = 0; round < 25; ++round)
        for (auto& app : apps)
            QVAppManager::sharedInstance()->openApp(app, false);
    std::thread waiter([&] {
        base::GlobalQueue::drain();
        drained = true;
    });
    turnMainUntil([&] { return drained.load(); });
    waiter.join();

    auto front = QVAppManager::sharedInstance()->currentApp();
    ASSERT_NE(front, nullptr);
    EXPECT_NE(std::find(apps.begin(), apps.end(), front), apps.end());
    for (auto& app : apps)
        EXPECT_TRUE(app->isRunning()) << app->bundleIdentifier();
    Shell::shared().pressHome();
    base::RunLoop::main().runUntilIdle();
}

TEST(ReliabilityThreads, TasksPostedFromManyThreadsEachRunOnceOnMain) {
    constexpr int kThreads = 4, kEach = 500;
    const auto mainThread = std::this_thread::get_id();
    int ran = 0;          // main thread only
    bool offMain = false; // main thread only
    std::atomic<int> globalRan = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kEach; ++i) {
                base::RunLoop::main().post([&] {
                    offMain |= std::this_thread::get_id() != mainThread;
                    ++ran;
                });
                base::GlobalQueue::async([&] {
                    ++globalRan;
                    base::MainQueue::async([&] { ++ran; });
                });
            }
        });
    turnMainUntil([&] { return ran == 2 * kThreads * kEach; });
    for (auto& thread : threads)
        thread.join();
    base::GlobalQueue::drain();
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(ran, 2 * kThreads * kEach);
    EXPECT_EQ(globalRan.load(), kThreads * kEach);
    EXPECT_FALSE(offMain);
}

} // namespace
