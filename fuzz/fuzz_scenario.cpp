// Arbitrary text through the simulator's scenario parser: it accepts the file
// whole or names one bad line, and a parsed file's commands keep their order.
#include "apps/springboard-sim/Scenario.h"
#include "platform/base/SystemLog.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    base::SystemLog::shared().setMirrorsToStderr(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    auto parsed = sim::Scenario::parse(text, std::filesystem::temp_directory_path());
    if (auto* error = std::get_if<sim::ScenarioError>(&parsed)) {
        if (error->line < 0 || error->message.empty())
            __builtin_trap();
    } else {
        int last = 0;
        for (const auto& command : std::get<sim::Scenario>(parsed).commands()) {
            if (command.line <= last || command.verb.empty())
                __builtin_trap();
            last = command.line;
        }
    }
    base::SystemLog::shared().clear();
    return 0;
}
