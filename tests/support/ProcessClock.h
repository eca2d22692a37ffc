#pragma once
// The main run loop's clock as a test process starts with it: the real one.
// Every fixture that gives the loop a clock of its own puts this one back.
#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"

#include <memory>

namespace testsupport {

inline void restoreRealClock() {
    base::RunLoop::main().setClock(std::make_shared<base::RealClock>());
}

} // namespace testsupport
