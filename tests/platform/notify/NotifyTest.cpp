/*
 * Checks the notify_* calls in two settings. The in-process tests run with no reachable bus and
 * drain the main run loop or the global queue by hand, so queued handlers run at a known moment.
 * They share one NotifyCenter, and handlers capture locals by reference, so tokens are cancelled
 * before a test ends. The last test starts the helper program under a session bus of its own and
 * judges it by exit code and printed counts.
 */
#include "platform/notify/notify.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SystemLog.h"
#include "platform/notify/NotifyCenter.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// This process has no session bus: every test here runs in-process only.
[[maybe_unused]] const bool noBus = [] {
    // Runs during static initialisation, before main and so before a test can touch the shared
    // center. The final 1 replaces an address inherited from the desktop session.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tunelet-test-bus", 1);
    return true;
}();

TEST(NotifyInProcess, HandlersRunLaterOnTheirQueueWithTheirToken) {
    std::vector<std::pair<std::string, int>> heard;
    int a = 0, b = 0, other = 0;
    ASSERT_EQ(notify_register_dispatch("test.changed", &a, base::Queue::main(),
                                       [&](int t) {
                                           heard.push_back({"a", t});
                                       }),
              NOTIFY_STATUS_OK);
    notify_register_dispatch("test.changed", &b, base::Queue::main(), [&](int t) {
        heard.push_back({"b", t});
    });
    notify_register_dispatch("test.other", &other, base::Queue::main(), [&](int t) {
        heard.push_back({"o", t});
    });
    EXPECT_TRUE(a > 0 && b > a && other > b);

    EXPECT_EQ(notify_post("test.changed"), NOTIFY_STATUS_OK);
    EXPECT_TRUE(heard.empty()); // never inside the post
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(heard, (std::vector<std::pair<std::string, int>>{{"a", a}, {"b", b}}));

    // Cancelled before its queued call ran: not called.
    heard.clear();
    // This queues a call for both a and b; only then is a cancelled, so the queued call itself
    // must be dropped.
    notify_post("test.changed");
    EXPECT_EQ(notify_cancel(a), NOTIFY_STATUS_OK);
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(heard, (std::vector<std::pair<std::string, int>>{{"b", b}}));

    EXPECT_EQ(notify_cancel(a), NOTIFY_STATUS_INVALID_TOKEN);
    notify_cancel(b);
    notify_cancel(other);
}

TEST(NotifyInProcess, GlobalQueueHandlersRunOffTheMainThread) {
    std::atomic<int> calls = 0;
    int token = 0;
    notify_register_dispatch("test.global", &token, base::Queue::global(), [&](int) { ++calls; });
    notify_post("test.global");
    // The drain must come before the count is read, because the handler runs on another thread.
    base::GlobalQueue::drain();
    EXPECT_EQ(calls.load(), 1);
    notify_cancel(token);
}

TEST(NotifyInProcess, BadRequestsAreRefused) {
    int token = -1;
    EXPECT_EQ(notify_post(nullptr), NOTIFY_STATUS_INVALID_NAME);
    EXPECT_EQ(notify_post(""), NOTIFY_STATUS_INVALID_NAME);
    EXPECT_EQ(notify_register_dispatch("", &token, base::Queue::main(), [](int) {}),
              NOTIFY_STATUS_INVALID_NAME);
    EXPECT_EQ(notify_register_dispatch("test.x", nullptr, base::Queue::main(), [](int) {}),
              NOTIFY_STATUS_INVALID_REQUEST);
    EXPECT_EQ(notify_register_dispatch("test.x", &token, base::Queue::main(), nullptr),
              NOTIFY_STATUS_INVALID_REQUEST);
    // Still the starting -1: a refused registration leaves the caller's token untouched.
    EXPECT_EQ(token, -1);
    EXPECT_EQ(notify_cancel(0), NOTIFY_STATUS_INVALID_TOKEN);
}

TEST(NotifyInProcess, WithoutABusSaysSoOnce) {
    notify_post("test.first");
    notify_post("test.second");
    EXPECT_FALSE(notify::NotifyCenter::shared().isOnBus());
    int said = 0;
    for (auto& line : base::SystemLog::shared().lines())
        if (line == "notify: no session bus reachable; notifications stay in this process")
            ++said;
    EXPECT_EQ(said, 1);
}

int runPeerUnderOwnBus(std::string& output) {
    // dbus-run-session gives its child a fresh bus address, which replaces the unreachable one set
    // above.
    std::string command = std::string("dbus-run-session -- ") + NOTIFY_PEER + " initiator 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[256];
    // Reads to the end of output before pclose, so the child cannot block on a full pipe.
    while (fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(NotifyAcrossProcesses, PostsReachTheOtherProcessAndTheirOwnOnce) {
    std::string output;
    EXPECT_EQ(runPeerUnderOwnBus(output), 0) << output;
    EXPECT_NE(output.find("pongs=1 ownPings=1 responder=0"), std::string::npos) << output;
}

} // namespace
