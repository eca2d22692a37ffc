/*
 * Checks that the system log keeps its lines in memory and appends them to var/log/system.log
 * under the device root, also with many threads, with lines held back and with a copy sent to
 * stderr. Both log and NSLog feed the one shared log; HeldLines diverts the lines of its own
 * thread until they are taken and written. The tests compare exact contents, so they rely on the
 * fixture for an empty log and a fresh root.
 */
#include "platform/base/SystemLog.h"

#include "DeviceRootFixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

using namespace base;

using BaseSystemLog = DeviceRootFixture;

TEST_F(BaseSystemLog, KeepsLinesUnadornedInMemoryAndAppendsThemToTheDeviceLog) {
    log("1234");
    log("specifier:grabberSize value:30");
    EXPECT_EQ(SystemLog::shared().lines(),
              (std::vector<std::string>{"1234", "specifier:grabberSize value:30"}));
    EXPECT_TRUE(SystemLog::shared().contains("value:30"));
    EXPECT_EQ(readFile(root / "var/log/system.log"), "1234\nspecifier:grabberSize value:30\n");

    // Clearing forgets only the lines in memory; the file keeps its two and "after" becomes the
    // third.
    SystemLog::shared().clear();
    EXPECT_TRUE(SystemLog::shared().lines().empty());
    log("after");
    EXPECT_EQ(SystemLog::shared().lines(), std::vector<std::string>{"after"});
    EXPECT_EQ(readFile(root / "var/log/system.log"), "1234\nspecifier:grabberSize value:30\nafter\n");
}

TEST_F(BaseSystemLog, LinesFromManyThreadsArriveWholeAndNoneIsLost) {
    constexpr int threads = 8, perThread = 200;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([t] {
            for (int i = 0; i < perThread; ++i)
                log("thread " + std::to_string(t) + " line " + std::to_string(i));
        });
    // All writers must have ended before the lines are counted: 8 threads of 200 make 1600.
    for (auto& w : workers)
        w.join();

    EXPECT_EQ(SystemLog::shared().lines().size(), size_t(threads * perThread));
    std::istringstream file(readFile(root / "var/log/system.log"));
    size_t count = 0;
    // rfind from position 0 is a test for the beginning of the line. A line broken up by another
    // thread would fail it or upset the count.
    for (std::string line; std::getline(file, line); ++count)
        ASSERT_EQ(line.rfind("thread ", 0), 0u) << line;
    EXPECT_EQ(count, size_t(threads * perThread));
}

TEST_F(BaseSystemLog, HeldLinesWaitForTheirWriterAndOnlyTheHoldingThreadIsHeld) {
    std::vector<SystemLog::HeldLines::Line> held;
    std::thread worker([&] {
        SystemLog::HeldLines outer;
        log("outer 1");
        {
            SystemLog::HeldLines inner;
            NSLog("inner");
            // Lines go to the innermost holder, so inner has only its own. They are taken and
            // dropped here, which is why "inner" appears nowhere in the log.
            EXPECT_EQ(inner.take().size(), 1u);
        }
        log("outer 2");
        held = outer.take();
        // take hands the lines over and leaves the holder empty.
        EXPECT_TRUE(outer.take().empty());
    });
    // This line goes straight to the log whether or not the worker is holding at that moment.
    log("main");
    worker.join();
    EXPECT_EQ(SystemLog::shared().lines(), std::vector<std::string>{"main"});
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(held[1].level, SystemLog::Level::Warning);

    // Held lines enter the log when they are written, not when they were logged, so they follow
    // "main" in their own order.
    SystemLog::shared().write(held);
    log("after");
    EXPECT_EQ(SystemLog::shared().lines(), (std::vector<std::string>{"main", "outer 1", "outer 2", "after"}));
    EXPECT_EQ(readFile(root / "var/log/system.log"), "main\nouter 1\nouter 2\nafter\n");
}

// What reaches stderr while the lines are written, with the log mirroring as a program's does.
std::string stderrDuring(bool verbose, const std::function<void()>& write) {
    // Flushed first so that text buffered earlier goes to the old stderr and not into the capture.
    std::fflush(stderr);
    int saved = dup(STDERR_FILENO);
    FILE* capture = std::tmpfile();
    // Replacing the descriptor itself catches output however it is written to stderr.
    dup2(fileno(capture), STDERR_FILENO);
    SystemLog::shared().setMirrorsToStderr(true);
    SystemLog::shared().setVerbose(verbose);
    write();
    // Buffered output must reach the capture before the old descriptor is put back.
    std::fflush(stderr);
    SystemLog::shared().setVerbose(false);
    SystemLog::shared().setMirrorsToStderr(false);
    dup2(saved, STDERR_FILENO);
    close(saved);
    // The duplicated descriptor shares its position with the capture, which now stands at the end
    // of what was written.
    std::rewind(capture);
    std::string text;
    // c is an int so that EOF stays distinct from every byte value.
    for (int c; (c = std::fgetc(capture)) != EOF;)
        text += char(c);
    std::fclose(capture);
    return text;
}

TEST_F(BaseSystemLog, TheTerminalGetsWarningsAndNoticesOnlyWhenVerboseWhileTheLogKeepsBoth) {
    auto both = [] {
        NSLog("1234");
        log("UserDefaults: cannot save domain x: disk full");
    };
    // The NSLog line is a notice and the log line a warning, so the quiet run shows one and the
    // verbose run two. Memory and file get both each time, four lines in all.
    EXPECT_EQ(stderrDuring(false, both), "UserDefaults: cannot save domain x: disk full\n");
    EXPECT_EQ(stderrDuring(true, both), "1234\nUserDefaults: cannot save domain x: disk full\n");
    EXPECT_EQ(SystemLog::shared().lines(),
              (std::vector<std::string>{"1234", "UserDefaults: cannot save domain x: disk full", "1234",
                                        "UserDefaults: cannot save domain x: disk full"}));
    EXPECT_EQ(readFile(root / "var/log/system.log"),
              "1234\nUserDefaults: cannot save domain x: disk full\n1234\nUserDefaults: cannot save domain "
              "x: disk full\n");
}
