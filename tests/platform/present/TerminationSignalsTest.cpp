#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <memory>

#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Timer.h"
#include "platform/present/TerminationSignals.h"
#include "support/ProcessClock.h"

namespace {

volatile sig_atomic_t previousHandlerCalls = 0;

} // namespace

// Each signal reaches the main loop as one call of quit; the handler that was there before is back
// once the first has come (a second signal goes there) and once the object is gone.
TEST(PresentTerminationSignals, OneQuitOnTheLoopThenTheHandlerBefore) {
    const int numbers[] = {SIGTERM, SIGINT, SIGHUP};
    struct sigaction counting = {}, saved[3] = {};
    counting.sa_handler = [](int) { previousHandlerCalls = previousHandlerCalls + 1; };
    sigemptyset(&counting.sa_mask);
    for (int i = 0; i < 3; ++i)
        sigaction(numbers[i], &counting, &saved[i]);
    auto& loop = base::RunLoop::main();
    // The watchdog is a real five seconds, however a test before left the clock.
    testsupport::restoreRealClock();
    for (int number : numbers) {
        previousHandlerCalls = 0;
        int quits = 0;
        {
            present::TerminationSignals signals([&] {
                ++quits;
                loop.stop();
            });
            auto watchdog = base::Timer::scheduled(5, false, [&](base::Timer&) { loop.stop(); });
            loop.post([number] { raise(number); });
            loop.run();
            watchdog->invalidate();
            EXPECT_EQ(quits, 1) << strsignal(number);
            EXPECT_EQ(previousHandlerCalls, 0) << strsignal(number);
            raise(number);
            EXPECT_EQ(previousHandlerCalls, 1) << strsignal(number);
        }
        raise(number);
        EXPECT_EQ(previousHandlerCalls, 2) << strsignal(number);
        loop.runUntilIdle();
        EXPECT_EQ(quits, 1) << strsignal(number);
    }
    for (int i = 0; i < 3; ++i)
        sigaction(numbers[i], &saved[i], nullptr);
}
