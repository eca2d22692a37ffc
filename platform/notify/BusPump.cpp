/*
 * Alternates between running ready sd-bus messages and re-arming the run loop for the next ones.
 * The socket source and the timer both lead to process(), which ends in watch(), and watch() reads
 * from sd-bus what to wait for. Clearing bus_ is the stop signal that every step checks.
 */
#include "platform/notify/BusPump.h"

#include "platform/base/RunLoop.h"
#include "platform/base/Timer.h"

#include <cstring>
#include <ctime>
#include <utility>

namespace notify {

namespace {

// sd-bus reports its time-outs on CLOCK_MONOTONIC.
uint64_t monotonicMicroseconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000 + uint64_t(ts.tv_nsec) / 1000;
}

} // namespace

BusPump::BusPump(sd_bus* bus, LostHandler lost) : bus_(bus), lost_(std::move(lost)) {}

BusPump::~BusPump() {
    stop();
}

void BusPump::process() {
    int r = 0, handled = 0;
    // bus_ is tested again before each message because a message's handler may call stop().
    while (bus_ && handled < kMaxMessagesPerTurn && (r = sd_bus_process(bus_, nullptr)) > 0)
        ++handled;
    // sd-bus may already hold the rest in its buffer, where the socket no longer shows it.
    backlog_ = handled == kMaxMessagesPerTurn;
    if (bus_ && r < 0) {
        fail(std::strerror(-r));
        return;
    }
    watch();
}

void BusPump::watch() {
    if (!bus_)
        return;
    int fd = sd_bus_get_fd(bus_);
    int events = sd_bus_get_events(bus_);
    if (fd < 0 || events < 0) {
        fail("connection closed");
        return;
    }
    auto& loop = base::RunLoop::main();
    // The source is replaced only when sd-bus wants other events than those watched now.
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
    if (backlog_ || (sd_bus_get_timeout(bus_, &until) >= 0 && until != UINT64_MAX)) {
        uint64_t now = monotonicMicroseconds();
        // The time-out is an absolute time: 5000000 against a clock of 3500000 gives 1.5 seconds,
        // and one already past gives 0. A backlog also gives 0, whatever the time-out; UINT64_MAX
        // means there is none.
        double seconds = !backlog_ && until > now ? double(until - now) / 1e6 : 0;
        timeout_ = base::Timer::scheduled(seconds, false, [this](base::Timer&) { process(); });
    }
}

void BusPump::stop() {
    if (sourceId_)
        base::RunLoop::main().removeSource(sourceId_);
    sourceId_ = 0;
    if (timeout_)
        timeout_->invalidate();
    timeout_.reset();
    bus_ = nullptr;
}

void BusPump::fail(const std::string& why) {
    stop();
    // Moved out first: the handler may destroy this pump.
    auto lost = std::exchange(lost_, {});
    if (lost)
        lost(why);
}

} // namespace notify
