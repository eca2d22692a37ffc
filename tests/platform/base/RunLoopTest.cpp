#include "platform/base/RunLoop.h"
#include "platform/base/Clock.h"
#include "platform/base/SystemLog.h"
#include "platform/base/Timer.h"
#include "support/ProcessClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

using namespace base;

namespace {
struct VirtualTime : ::testing::Test {
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    void SetUp() override { RunLoop::main().setClock(clock); }
    void TearDown() override {
        RunLoop::main().runUntilIdle();
        testsupport::restoreRealClock();
    }
};
} // namespace

TEST_F(VirtualTime, TasksRunInOrderAndTasksQueuedFromTasksRunNextTurn) {
    std::string order;
    // The first task queues "c" while "b" is already waiting, so "c" lands behind it and the
    // result is "abc".
    MainQueue::async([&] {
        order += "a";
        MainQueue::async([&] { order += "c"; });
    });
    MainQueue::async([&] { order += "b"; });
    // Queuing a task never runs it on the spot, not even from the main thread.
    EXPECT_EQ(order, "");
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(order, "abc");
}

TEST_F(VirtualTime, TimersFireAtExactVirtualTimesInOrder) {
    std::vector<std::pair<std::string, double>> fired;
    auto start = clock->now();
    // Added first but due last, which shows that due time decides; the two timers at 1.0 then keep
    // the order in which they were added.
    MainQueue::after(2.5, [&] { fired.push_back({"late", clock->now() - start}); });
    MainQueue::after(1.0, [&] { fired.push_back({"early", clock->now() - start}); });
    MainQueue::after(1.0, [&] { fired.push_back({"early2", clock->now() - start}); });
    RunLoop::main().runFor(3);
    ASSERT_EQ(fired.size(), 3u);
    EXPECT_EQ(fired[0], (std::pair<std::string, double>{"early", 1.0}));
    EXPECT_EQ(fired[1].first, "early2");
    EXPECT_EQ(fired[2], (std::pair<std::string, double>{"late", 2.5}));
    // The clock goes on to the end of the requested span, not just to the last timer at 2.5.
    EXPECT_DOUBLE_EQ(clock->now() - start, 3.0);
}

TEST_F(VirtualTime, RepeatingTimerInvalidatedFromItsOwnFiring) {
    int count = 0;
    auto timer = Timer::scheduled(1.0, true, [&](Timer& t) {
        // Firings at 1, 2 and 3 seconds bring the count to 3; the seven seconds left must add
        // none.
        if (++count == 3)
            t.invalidate();
    });
    RunLoop::main().runFor(10);
    EXPECT_EQ(count, 3);
    EXPECT_FALSE(timer->isValid());
}

TEST_F(VirtualTime, InvalidatedTimerNeverFires) {
    bool fired = false;
    auto timer = Timer::scheduled(1.0, false, [&](Timer&) { fired = true; });
    timer->invalidate();
    RunLoop::main().runFor(2);
    EXPECT_FALSE(fired);
}

TEST_F(VirtualTime, GlobalQueuePostsBackToMain) {
    // Atomic because a background thread writes it; ranOnMain is touched only on the main thread
    // and needs no such care.
    std::atomic<bool> ranInBackground = false;
    bool ranOnMain = false;
    GlobalQueue::async([&] {
        ranInBackground = true;
        MainQueue::async([&] { ranOnMain = true; });
    });
    // Waits for the background task, so its post to the main queue is certain to be there when the
    // loop runs below.
    GlobalQueue::drain();
    EXPECT_TRUE(ranInBackground);
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(ranOnMain);
}

// Work that leaves the main thread is part of the present moment on a virtual
// clock: the clock jumps only once the global queue has finished it and what
// it posted back (which here queues more global work) has run.
TEST_F(VirtualTime, ClockWaitsForGlobalWorkAndWhatItPostsBack) {
    std::vector<std::pair<std::string, double>> seen;
    MainQueue::after(1.0, [&] { seen.push_back({"timer", clock->now()}); });
    GlobalQueue::async([&] {
        // A real delay: a clock that did not wait would reach the timer at 1.0 before this work
        // had posted back.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        MainQueue::async([&] {
            seen.push_back({"first", clock->now()});
            GlobalQueue::async([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                MainQueue::async([&] { seen.push_back({"second", clock->now()}); });
            });
        });
    });
    RunLoop::main().runFor(2);
    using Seen = std::vector<std::pair<std::string, double>>;
    // Both posts see time 0.0 although some 60 real milliseconds have passed, and the timer due at
    // 1.0 comes last.
    EXPECT_EQ(seen, (Seen{{"first", 0.0}, {"second", 0.0}, {"timer", 1.0}}));
}

// What a global task posts back just as it ends is part of the same moment too,
// however the task's end and the main thread's look at its queue interleave.
TEST_F(VirtualTime, WhatGlobalWorkPostsBackAsItEndsRunsBeforeTheLoopIsIdle) {
    int ran = 0;
    for (int round = 1; round <= 20000; ++round) {
        GlobalQueue::async([&] { MainQueue::async([&] { ++ran; }); });
        RunLoop::main().runUntilIdle();
        ASSERT_EQ(ran, round) << "the post-back was left for a later turn";
    }
}

// A global task that never ends cannot stop the clock for good: past the
// bound one line is logged and time goes on; the task's late post-back still
// runs once it comes.
TEST_F(VirtualTime, GlobalWorkPastItsBoundIsLoggedOnceAndLeftBehind) {
    SystemLog::shared().clear();
    // A bound of 0.05 real seconds keeps the test short while the task below is stuck.
    RunLoop::main().setGlobalWorkTimeout(0.05);
    std::promise<void> release;
    bool postedBack = false;
    // The shared future can be copied, which keeps the lambda copyable; a plain future could only
    // be moved.
    GlobalQueue::async([&, done = release.get_future().share()] {
        done.wait();
        MainQueue::async([&] { postedBack = true; });
    });
    RunLoop::main().runFor(1);
    // The second run meets the same stuck task, and the count below shows that it logs no further
    // line.
    RunLoop::main().runFor(1);
    EXPECT_DOUBLE_EQ(clock->now(), 2.0);
    auto lines = SystemLog::shared().lines();
    EXPECT_EQ(std::count_if(
                  lines.begin(), lines.end(),
                  [](const std::string& l) { return l.find("global queue work still running") != l.npos; }),
              1);
    // Has to come before the drain, which would otherwise wait for a task that cannot end.
    release.set_value();
    GlobalQueue::drain();
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(postedBack);
    // The timeout belongs to the shared run loop and would carry over into later tests.
    RunLoop::main().setGlobalWorkTimeout(RunLoop::kGlobalWorkTimeout);
}

// On the real clock the main thread never waits for the global queue.
TEST(RealTime, RunUntilIdleDoesNotWaitForGlobalWork) {
    SystemLog::shared().clear();
    std::promise<void> release;
    std::atomic<bool> finished = false;
    GlobalQueue::async([&, done = release.get_future().share()] {
        done.wait();
        finished = true;
    });
    RunLoop::main().runUntilIdle();
    // The task cannot have finished, since the promise is fulfilled only further down.
    EXPECT_FALSE(finished);
    EXPECT_FALSE(SystemLog::shared().contains("global queue"));
    release.set_value();
    // The task refers to locals of this test, so it must end before they go out of scope.
    GlobalQueue::drain();
}
