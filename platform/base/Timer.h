#pragma once
// A run-loop timer. While valid, the run loop keeps it alive; invalidate()
// (from anywhere on the main thread, also from its own handler) stops it for
// good. A repeating timer's next fire time is its previous one plus the
// interval, so virtual-time tests see exact multiples.
#include <functional>
#include <memory>

namespace base {

class Timer : public std::enable_shared_from_this<Timer> {
  public:
    using Handler = std::function<void(Timer&)>;
    static std::shared_ptr<Timer> scheduled(double interval, bool repeats, Handler handler);

    void invalidate();
    bool isValid() const { return valid_; }
    bool repeats() const { return repeats_; }
    double interval() const { return interval_; }
    double fireTime() const { return fireTime_; }

  private:
    friend class RunLoop;
    Timer(double interval, bool repeats, Handler handler)
        : interval_(interval), repeats_(repeats), handler_(std::move(handler)) {}
    void fire();

    double interval_;
    bool repeats_;
    Handler handler_;
    double fireTime_ = 0;
    uint64_t sequence_ = 0;
    bool valid_ = true;
};

} // namespace base
