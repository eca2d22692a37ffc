/*
 * Carries notification names between processes as a session-bus signal. connect() opens the bus,
 * installs the match and only then starts the pump; from there incoming signals reach the receiver
 * through onSignal, and send() emits outgoing ones. A lost connection ends in drop(), which nulls
 * the handles, so later sends do nothing.
 */
#include "platform/notify/NotifyBus.h"

#include "platform/base/SystemLog.h"
#include "platform/notify/BusPump.h"

#include <cstring>
#include <utility>

namespace notify {

namespace {

const char* kNoBus = "notify: no session bus reachable; notifications stay in this process";

} // namespace

std::unique_ptr<NotifyBus> NotifyBus::connect(Receiver receiver) {
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0) {
        NSLog(kNoBus);
        return nullptr;
    }
    // From here the link owns the bus, so the early return below closes it too. The match keeps
    // the raw pointer, which stays valid when the unique_ptr is moved.
    std::unique_ptr<NotifyBus> link(new NotifyBus(bus, std::move(receiver)));
    // Synchronous on purpose: once a registration call returns, posts from other processes reach it.
    if (sd_bus_match_signal(bus, &link->match_, nullptr, kPath, kInterface, kMember, &NotifyBus::onSignal,
                            link.get()) < 0) {
        NSLog(kNoBus);
        return nullptr;
    }
    link->pump_->watch();
    return link;
}

NotifyBus::NotifyBus(sd_bus* bus, Receiver receiver)
    : bus_(bus), receiver_(std::move(receiver)),
      pump_(std::make_unique<BusPump>(bus, [this](const std::string& why) { drop(why); })) {}

NotifyBus::~NotifyBus() {
    // Watching ends before the bus is closed, as the pump uses its descriptor. After drop() both
    // handles are null, which sd-bus accepts.
    pump_->stop();
    sd_bus_slot_unref(match_);
    sd_bus_flush_close_unref(bus_);
}

void NotifyBus::send(const std::string& name) {
    if (!bus_)
        return;
    int r = sd_bus_emit_signal(bus_, kPath, kInterface, kMember, "s", name.c_str());
    if (r >= 0)
        r = sd_bus_flush(bus_);
    if (r < 0)
        base::log("notify: could not send " + name + " on the session bus (" + std::strerror(-r) + ")");
    // Sending can change the events sd-bus waits for, even when the flush failed.
    pump_->watch();
}

int NotifyBus::onSignal(sd_bus_message* message, void* self, sd_bus_error*) {
    auto* link = static_cast<NotifyBus*>(self);
    const char* sender = sd_bus_message_get_sender(message);
    const char* own = nullptr;
    sd_bus_get_unique_name(link->bus_, &own);
    // Our own posts were delivered in-process when they were made.
    if (sender && own && std::strcmp(sender, own) == 0)
        return 0;
    const char* name = nullptr;
    if (sd_bus_message_read(message, "s", &name) < 0 || !name || !*name) {
        base::log(std::string("notify: ignored a malformed notification from ") +
                  (sender ? sender : "unknown"));
        return 0;
    }
    link->receiver_(name);
    return 0;
}

void NotifyBus::drop(const std::string& why) {
    base::log("notify: session bus connection lost (" + why + "); notifications stay in this process");
    // No flush here, unlike in the destructor, since the connection has already failed.
    pump_->stop();
    sd_bus_slot_unref(std::exchange(match_, nullptr));
    sd_bus_close_unref(std::exchange(bus_, nullptr));
}

} // namespace notify
