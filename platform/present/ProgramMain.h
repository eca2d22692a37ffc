#pragma once
// What both programs do around their own work. Freed large blocks go straight
// back to the system, as the phone's allocator does: every song change passes
// the artwork's bytes around (several MB for a detailed cover), and glibc would
// otherwise raise its threshold after the first such free and keep later
// copies in a heap that does not shrink. The command line is read by
// Options::parse (a one-line error after the program's name: status 2), --help
// prints Options::usage(), --version the name and TL_VERSION (the build's one
// version, defined for the programs), and work left on the global queue is drained
// before the program ends with run's status. Main thread only.
#include "platform/base/RunLoop.h"

#include <iostream>
#include <malloc.h>
#include <string>
#include <variant>
#include <vector>

namespace present {

constexpr int kExitUsage = 2;

template <class Options> int runProgram(const char* name, int argc, char** argv, int (*run)(const Options&)) {
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    auto parsed = Options::parse(std::vector<std::string>(argv + 1, argv + argc));
    if (auto* error = std::get_if<std::string>(&parsed)) {
        std::cerr << name << ": " << *error << "\n";
        return kExitUsage;
    }
    const auto& options = std::get<Options>(parsed);
    if (options.help) {
        std::cout << Options::usage();
        return 0;
    }
    if (options.version) {
        std::cout << name << " " << TL_VERSION << "\n";
        return 0;
    }
    const int status = run(options);
    base::GlobalQueue::drain();
    return status;
}

} // namespace present
