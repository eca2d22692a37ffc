#include "platform/notify/NotifyBus.h"

#include "platform/base/RunLoop.h"
#include "platform/base/SystemLog.h"
#include "platform/base/Timer.h"

#include <cstring>
#include <ctime>
#include <utility>

namespace notify {

namespace {

const char* kNoBus = "notify: no session bus reachable; notifications stay in this process";

uint64_t monotonicMicroseconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000 + uint64_t(ts.tv_nsec) / 1000;
}

} // namespace

std::unique_ptr<NotifyBus> NotifyBus::connect(Receiver receiver) {
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0) {
        base::log(kNoBus);
        return nullptr;
    }
    std::unique_ptr<NotifyBus> link(new NotifyBus(bus, std::move(receiver)));
    // Synchronous on purpose: once a registration call returns, posts from other processes reach it.
    if (sd_bus_match_signal(bus, &link->match_, nullptr, kPath, kInterface, kMember, &NotifyBus::onSignal,
                            link.get()) < 0) {
        base::log(kNoBus);
        return nullptr;
    }
    link->watch();
    return link;
}

NotifyBus::NotifyBus(sd_bus* bus, Receiver receiver) : bus_(bus), receiver_(std::move(receiver)) {}

NotifyBus::~NotifyBus() {
    if (sourceId_)
        base::RunLoop::main().removeSource(sourceId_);
    if (timeout_)
        timeout_->invalidate();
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
    watch();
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

void NotifyBus::process() {
    int r;
    while (bus_ && (r = sd_bus_process(bus_, nullptr)) > 0) {
    }
    if (bus_ && r < 0) {
        drop(std::strerror(-r));
        return;
    }
    watch();
}

void NotifyBus::watch() {
    if (!bus_)
        return;
    int fd = sd_bus_get_fd(bus_);
    int events = sd_bus_get_events(bus_);
    if (fd < 0 || events < 0) {
        drop("connection closed");
        return;
    }
    auto& loop = base::RunLoop::main();
    if (!sourceId_ || events != watchedEvents_) {
        if (sourceId_)
            loop.removeSource(sourceId_);
        watchedEvents_ = short(events);
        sourceId_ = loop.addSource(fd, watchedEvents_, [this](short) { process(); });
    }
    if (timeout_)
        timeout_->invalidate();
    timeout_.reset();
    uint64_t until = 0;
    if (sd_bus_get_timeout(bus_, &until) >= 0 && until != UINT64_MAX) {
        uint64_t now = monotonicMicroseconds();
        double seconds = until > now ? double(until - now) / 1e6 : 0;
        timeout_ = base::Timer::scheduled(seconds, false, [this](base::Timer&) { process(); });
    }
}

void NotifyBus::drop(const std::string& why) {
    base::log("notify: session bus connection lost (" + why + "); notifications stay in this process");
    if (sourceId_)
        base::RunLoop::main().removeSource(sourceId_);
    sourceId_ = 0;
    if (timeout_)
        timeout_->invalidate();
    timeout_.reset();
    sd_bus_slot_unref(std::exchange(match_, nullptr));
    sd_bus_close_unref(std::exchange(bus_, nullptr));
}

} // namespace notify
