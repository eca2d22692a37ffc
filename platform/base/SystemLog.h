#pragma once
// The phone's system log. Lines are written unadorned (no time stamp, no tag):
// callers format them ("1234", "specifier:foo value:1"). Every line is
// appended to <device root>/var/log/system.log (folders created as needed) and
// kept in memory so tests and the simulator's log expectations can read what
// was logged. Warnings (base::log: something refused, missing or broken) are
// also mirrored to stderr; notices (NSLog: what the system says while it works
// as it should) reach stderr only when the log is verbose.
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

    enum class Level { Notice, Warning };

    void write(const std::string& line, Level level = Level::Warning);

    // Lines logged since start (or since clear()), oldest first.
    std::vector<std::string> lines() const;
    // True when a kept line contains `text`.
    bool contains(const std::string& text) const;
    void clear();

    // Lines written on the constructing thread while one lives are held here
    // instead of logged, for work done off the main thread whose lines belong
    // where its result is taken: replayed there (or dropped with a result no
    // longer wanted), they come in the same order however the threads run.
    // Holders nest; the innermost holds. Not to be handed between threads.
    class HeldLines {
      public:
        HeldLines();
        ~HeldLines();
        HeldLines(const HeldLines&) = delete;
        HeldLines& operator=(const HeldLines&) = delete;
        struct Line {
            std::string text;
            Level level;
        };
        // The lines held so far; holding goes on.
        std::vector<Line> take();

      private:
        friend class SystemLog;
        std::vector<Line> lines_;
        HeldLines* outer_;
    };
    // Writes lines held on another thread, in their order.
    void write(const std::vector<HeldLines::Line>& lines);

    // Tests silence stderr; the file and the memory still get every line.
    void setMirrorsToStderr(bool mirrors);
    // Notices go to stderr too (the programs' --verbose).
    void setVerbose(bool verbose);

  private:
    SystemLog() = default;
    void appendToFile(const std::string& line);

    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    bool mirrorsToStderr_ = true;
    bool verbose_ = false;
};

// A warning: SystemLog::shared().write(line).
void log(const std::string& line);

} // namespace base

// The platform's own logging call, as the system's code makes it: a notice.
void NSLog(const std::string& line);
