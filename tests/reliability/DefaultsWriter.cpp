// Writes one key of a domain in a loop: value N, synchronize, and only once
// the value is in the file prints N on stdout. What it printed is what the
// store promised to keep; it runs until it is killed.
//   reliability_defaults_writer <device root> <domain> <key> <first value>
#include "platform/base/DeviceRoot.h"
#include "platform/base/SystemLog.h"
#include "platform/base/UserDefaults.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <device root> <domain> <key> <first value>\n", argv[0]);
        return 2;
    }
    base::SystemLog::shared().setMirrorsToStderr(false);
    base::DeviceRoot::setPath(argv[1]);
    auto store = base::UserDefaults::initWithSuiteName(argv[2]);
    if (!store)
        return 1;
    const std::string key = argv[3];
    for (long long n = std::atoll(argv[4]);; ++n) {
        store->setInteger(key, n);
        // The other writer may hold the lock for a moment; a tool waits for it.
        if (!store->synchronize() && base::UserDefaults::finishPendingWrites(10))
            return 1;
        std::string line = std::to_string(n) + "\n";
        // One write(2) per line, unbuffered, so a kill never leaves a promise half told.
        if (write(STDOUT_FILENO, line.data(), line.size()) != ssize_t(line.size()))
            return 1;
        base::SystemLog::shared().clear();
    }
}
