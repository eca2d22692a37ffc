#pragma once
// Drives one sd-bus connection from the main run loop: the bus socket is a
// run-loop source watched for the events sd-bus asks for, and a one-shot timer
// stands for sd-bus's next time-out (method-call replies that never come).
// No threads.
//
// Ownership: the pump does not own the connection; its owner keeps the bus
// alive while the pump exists and calls watch() after queuing messages, so
// the watched events follow what sd-bus wants to write.
//
// Each turn of the run loop runs at most kMaxMessagesPerTurn messages; the
// rest run on the following turns, so a peer that floods the bus never keeps
// input, timers or queued tasks waiting behind it.
//
// When the connection fails, the pump stops watching and calls `lost` once
// with the reason; the handler may destroy the pump's owner (and the pump).
//
// Threading: main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <systemd/sd-bus.h>

namespace base {
class Timer;
}

namespace notify {

class BusPump {
  public:
    using LostHandler = std::function<void(const std::string& why)>;
    static constexpr int kMaxMessagesPerTurn = 64;

    BusPump(sd_bus* bus, LostHandler lost);
    ~BusPump();
    BusPump(const BusPump&) = delete;
    BusPump& operator=(const BusPump&) = delete;

    // Brings the watched events and the time-out timer up to date.
    void watch();
    // Runs the messages sd-bus has ready, at most kMaxMessagesPerTurn, then
    // watches again (at once on the next turn when some are left).
    void process();
    // Stops watching for good (the owner is about to close the bus).
    void stop();
    bool isRunning() const { return bus_ != nullptr; }

  private:
    void fail(const std::string& why);

    sd_bus* bus_;
    LostHandler lost_;
    uint64_t sourceId_ = 0;
    short watchedEvents_ = 0;
    // The last process() stopped at the batch limit with work left.
    bool backlog_ = false;
    std::shared_ptr<base::Timer> timeout_;
};

} // namespace notify
