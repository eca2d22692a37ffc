#pragma once
// The phone's system log. Lines are written unadorned (no time stamp, no tag):
// callers format them ("1234", "specifier:foo value:1"). Each line goes to
// stderr (unless silenced), is appended to <device root>/var/log/system.log
// (folders created as needed), and is kept in memory so tests and the
// simulator's log expectations can read what was logged.
//
// Thread safety: every member may be called from any thread.
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace base {

class SystemLog {
  public:
    static SystemLog& shared();

    // Lines kept in memory at most; the oldest are dropped beyond it so a long
    // interactive run does not grow without bound.
    static constexpr size_t kMaxKeptLines = 100000;

    void write(const std::string& line);

    // Lines logged since start (or since clear()), oldest first.
    std::vector<std::string> lines() const;
    // True when a kept line contains `text`.
    bool contains(const std::string& text) const;
    void clear();

    // Tests silence stderr; the file and the memory still get every line.
    void setMirrorsToStderr(bool mirrors);

  private:
    SystemLog() = default;
    void appendToFile(const std::string& line);

    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    bool mirrorsToStderr_ = true;
};

// Shorthand for SystemLog::shared().write(line).
void log(const std::string& line);

} // namespace base
