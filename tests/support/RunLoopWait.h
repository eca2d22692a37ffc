#pragma once
// For tests that wait on another process (a player on the bus, a fake peer):
// runs the main run loop until `done` holds or `seconds` pass, and answers
// whether it holds. The bound only keeps a lost message from hanging the test.
#include "platform/base/RunLoop.h"

#include <functional>

namespace testsupport {

inline bool waitFor(const std::function<bool()>& done, double seconds = 8) {
    auto& loop = base::RunLoop::main();
    const double deadline = loop.now() + seconds;
    while (!done() && loop.now() < deadline)
        loop.runFor(0.02);
    return done();
}

} // namespace testsupport
