#pragma once
// The session-bus link of the notification service: a signal Posted(s name)
// on our own interface, sent for each post and heard from every other
// process. The bus socket is a source of the main run loop (no threads).
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <systemd/sd-bus.h>

namespace notify {

class BusPump;

class NotifyBus {
  public:
    static constexpr const char* kPath = "/com/vantor/notify";
    static constexpr const char* kInterface = "com.vantor.notify";
    static constexpr const char* kMember = "Posted";

    using Receiver = std::function<void(const std::string& name)>;
    // Connects to the session bus and listens for other processes' posts,
    // which go to `receiver` from the main run loop. Nothing (and one log
    // line) when no session bus is reachable.
    static std::unique_ptr<NotifyBus> connect(Receiver receiver);
    ~NotifyBus();
    NotifyBus(const NotifyBus&) = delete;
    NotifyBus& operator=(const NotifyBus&) = delete;

    // Sends the signal and flushes it, so a process that exits right after
    // posting still reaches the others.
    void send(const std::string& name);
    // False once the bus went away; the service then stays in-process.
    bool isConnected() const { return bus_ != nullptr; }

  private:
    NotifyBus(sd_bus* bus, Receiver receiver);
    static int onSignal(sd_bus_message* message, void* self, sd_bus_error* error);
    void drop(const std::string& why);

    sd_bus* bus_;
    sd_bus_slot* match_ = nullptr;
    Receiver receiver_;
    std::unique_ptr<BusPump> pump_;
};

} // namespace notify
