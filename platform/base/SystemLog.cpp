/*
 * Takes a log line to a bounded list in memory, to stderr when its level and the switches allow,
 * and to the log file. A line from a thread with a live HeldLines goes to that holder instead, and
 * is logged only if it is taken and written again. The rest of write() runs under one mutex, so
 * memory and file get this process's lines in the same order.
 */
#include "platform/base/SystemLog.h"

#include "platform/base/DeviceRoot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

namespace base {

SystemLog& SystemLog::shared() {
    static SystemLog* log = new SystemLog(); // outlives every static that might log while exiting
    return *log;
}

namespace {
thread_local SystemLog::HeldLines* heldHere = nullptr;
} // namespace

// Each holder remembers the one before it in outer_ and puts it back when destroyed, so holders on
// a thread must end in the reverse order of their start.
SystemLog::HeldLines::HeldLines() : outer_(heldHere) {
    heldHere = this;
}

SystemLog::HeldLines::~HeldLines() {
    heldHere = outer_;
}

std::vector<SystemLog::HeldLines::Line> SystemLog::HeldLines::take() {
    return std::exchange(lines_, {});
}

// Each line goes through the ordinary write(), so if this thread has a holder of its own, the
// lines are held again there.
void SystemLog::write(const std::vector<HeldLines::Line>& lines) {
    for (const HeldLines::Line& line : lines)
        write(line.text, line.level);
}

void SystemLog::write(const std::string& line, Level level) {
    if (heldHere) {
        heldHere->lines_.push_back({line, level});
        return;
    }
    std::lock_guard lock(mutex_);
    // Dropping a tenth at once, 10000 lines, keeps the costly shift of the whole vector to once in
    // 10000 writes.
    if (lines_.size() >= kMaxKeptLines)
        lines_.erase(lines_.begin(), lines_.begin() + kMaxKeptLines / 10);
    lines_.push_back(line);
    if (mirrorsToStderr_ && (level == Level::Warning || verbose_))
        std::fprintf(stderr, "%s\n", line.c_str());
    appendToFile(line);
}

void SystemLog::appendToFile(const std::string& line) {
    auto path = DeviceRoot::path() / "var/log/system.log";
    // Without blocking: a FIFO put in the log's place must not hold up the
    // line's writer (at boot, the whole shell) until someone reads it.
    const int flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    int fd = open(path.c_str(), flags, 0644);
    if (fd < 0 && errno == ENOENT) {
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        fd = open(path.c_str(), flags, 0644);
    }
    struct stat info {};
    const char* problem = fd < 0 ? std::strerror(errno) : nullptr;
    // A FIFO that has a reader does open, so the kind of file is checked on the descriptor as
    // well.
    if (fd >= 0 && (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
        problem = "not a regular file";
        close(fd);
        fd = -1;
    }
    if (fd < 0) {
        // The log cannot log about itself; say it once on stderr.
        static bool warned = false;
        // write() holds mutex_ here, so the flag needs no lock of its own.
        if (!warned)
            std::fprintf(stderr, "system log: cannot open %s: %s\n", path.c_str(), problem);
        warned = true;
        return;
    }
    // One write per line, so lines from several processes never interleave.
    std::string text = line + "\n";
    [[maybe_unused]] auto n = ::write(fd, text.data(), text.size());
    close(fd);
}

std::vector<std::string> SystemLog::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

bool SystemLog::contains(const std::string& text) const {
    std::lock_guard lock(mutex_);
    for (auto& line : lines_)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

// Only the memory is emptied; the file keeps its lines.
void SystemLog::clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

void SystemLog::setMirrorsToStderr(bool mirrors) {
    std::lock_guard lock(mutex_);
    mirrorsToStderr_ = mirrors;
}

void SystemLog::setVerbose(bool verbose) {
    std::lock_guard lock(mutex_);
    verbose_ = verbose;
}

void log(const std::string& line) {
    SystemLog::shared().write(line);
}

} // namespace base

void NSLog(const std::string& line) {
    base::SystemLog::shared().write(line, base::SystemLog::Level::Notice);
}
