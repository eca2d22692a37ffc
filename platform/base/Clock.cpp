/*
 * Reads the wall clock once, at construction, and then advances both times by the steady clock, so
 * a later change of the system date does not make absoluteTime jump.
 */
#include "platform/base/Clock.h"

#include <chrono>

namespace base {

static double steadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

RealClock::RealClock()
    : startSteady_(steadySeconds()),
      startAbsolute_(
          std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() -
          kReferenceDateUnixSeconds) {}

double RealClock::now() const {
    return steadySeconds() - startSteady_;
}

double RealClock::absoluteTime() const {
    return startAbsolute_ + now();
}

} // namespace base
