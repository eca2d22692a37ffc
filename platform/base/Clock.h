#pragma once
// One source of time for the whole process. Interactive runs use RealClock;
// tests and scenarios use VirtualClock, which only moves when the run loop
// jumps it to the next due timer (so a 2.5 s delay runs instantly and exactly).
//
// now() is monotonic seconds on the clock's own time line (0 near start-up).
// absoluteTime() is seconds since 2001-01-01 00:00:00 UTC, the phone's reference
// date, as used by now-playing time stamps.
#include <memory>

namespace base {

// Seconds from the Unix epoch to 2001-01-01 00:00:00 UTC.
inline constexpr double kReferenceDateUnixSeconds = 978307200.0;

class Clock {
  public:
    virtual ~Clock() = default;
    virtual double now() const = 0;
    virtual double absoluteTime() const = 0;
    virtual bool isVirtual() const = 0;
};

class RealClock final : public Clock {
  public:
    RealClock();
    double now() const override;
    double absoluteTime() const override;
    bool isVirtual() const override { return false; }

  private:
    double startSteady_;
    double startAbsolute_;
};

class VirtualClock final : public Clock {
  public:
    // absoluteStart: the absolute time at now() == 0 (a fixed date keeps runs repeatable).
    explicit VirtualClock(double absoluteStart = 820454400.0 /* 2027-01-01 */)
        : absoluteStart_(absoluteStart) {}
    double now() const override { return now_; }
    double absoluteTime() const override { return absoluteStart_ + now_; }
    bool isVirtual() const override { return true; }
    // Only the run loop moves the clock; time never goes backwards.
    void advanceTo(double t) {
        if (t > now_)
            now_ = t;
    }

  private:
    double absoluteStart_;
    double now_ = 0;
};

} // namespace base
