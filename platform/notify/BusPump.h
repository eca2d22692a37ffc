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

    BusPump(sd_bus* bus, LostHandler lost);
    ~BusPump();
    BusPump(const BusPump&) = delete;
    BusPump& operator=(const BusPump&) = delete;

    // Brings the watched events and the time-out timer up to date.
    void watch();
    // Runs every message sd-bus has ready, then watches again.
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
    std::shared_ptr<base::Timer> timeout_;
};

} // namespace notify
