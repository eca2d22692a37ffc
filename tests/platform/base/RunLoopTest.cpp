#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

using namespace base;

namespace {
struct VirtualTime : ::testing::Test {
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    void SetUp() override { RunLoop::main().setClock(clock); }
    void TearDown() override {
        RunLoop::main().runUntilIdle();
        RunLoop::main().setClock(std::make_shared<RealClock>());
    }
};
} // namespace

TEST_F(VirtualTime, TasksRunInOrderAndTasksQueuedFromTasksRunNextTurn) {
    std::string order;
    MainQueue::async([&] {
        order += "a";
        MainQueue::async([&] { order += "c"; });
    });
    MainQueue::async([&] { order += "b"; });
    EXPECT_EQ(order, "");
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(order, "abc");
}

TEST_F(VirtualTime, TimersFireAtExactVirtualTimesInOrder) {
    std::vector<std::pair<std::string, double>> fired;
    auto start = clock->now();
    MainQueue::after(2.5, [&] { fired.push_back({"late", clock->now() - start}); });
    MainQueue::after(1.0, [&] { fired.push_back({"early", clock->now() - start}); });
    MainQueue::after(1.0, [&] { fired.push_back({"early2", clock->now() - start}); });
    RunLoop::main().runFor(3);
    ASSERT_EQ(fired.size(), 3u);
    EXPECT_EQ(fired[0], (std::pair<std::string, double>{"early", 1.0}));
    EXPECT_EQ(fired[1].first, "early2");
    EXPECT_EQ(fired[2], (std::pair<std::string, double>{"late", 2.5}));
    EXPECT_DOUBLE_EQ(clock->now() - start, 3.0);
}

TEST_F(VirtualTime, RepeatingTimerInvalidatedFromItsOwnFiring) {
    int count = 0;
    auto timer = Timer::scheduled(1.0, true, [&](Timer& t) {
        if (++count == 3) t.invalidate();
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
    std::atomic<bool> ranInBackground = false;
    bool ranOnMain = false;
    GlobalQueue::async([&] {
        ranInBackground = true;
        MainQueue::async([&] { ranOnMain = true; });
    });
    GlobalQueue::drain();
    EXPECT_TRUE(ranInBackground);
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(ranOnMain);
}
