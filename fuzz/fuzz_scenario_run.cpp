// Scenario text through the parser and then, command by command, through the
// running simulated phone on the virtual clock: touches and gestures, waits,
// music, rotation, volume, notifications, dispatcher events, launches,
// expectations, awaits and dumps. The phone boots once, from a copy of the
// staged device tree; commands that belong before boot or name files outside
// the device are left out, and times are cut to a few seconds, so that an
// input runs in milliseconds and the fuzzer reaches what follows it.
#include "apps/springboard-sim/Scenario.h"
#include "apps/springboard-sim/ScenarioRunner.h"
#include "apps/springboard-sim/Simulator.h"
#include "platform/base/SystemLog.h"
#include "tests/support/TemporaryDeviceRoot.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace {

constexpr double kMaxSeconds = 5;

sim::ScenarioRunner* runner = nullptr;

// The seconds a command waits or lasts, by verb: the index among its numbers.
void cutTimes(sim::ScenarioCommand& command) {
    auto cut = [&](size_t index) {
        if (command.numbers.size() > index)
            command.numbers[index] = std::min(command.numbers[index], kMaxSeconds);
    };
    if (command.verb == "wait" || command.verb == "await")
        cut(0);
    else if (command.verb == "longpress")
        cut(2);
    else if (command.verb == "pinch")
        cut(3);
    else if (command.verb == "drag")
        cut(4);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    base::SystemLog::shared().setMirrorsToStderr(false);
    // Both go when the process exits, the phone first.
    static testsupport::TemporaryDeviceRoot device("tl-fuzz-scenario-run");
    std::filesystem::copy(TL_STAGED_DEVICE_ROOT, device.path(), std::filesystem::copy_options::recursive);
    static sim::Simulator simulator(true, device.path());
    simulator.boot(ui::DeviceProfile::Phone, {});
    static std::ostream discard(nullptr);
    static sim::ScenarioRunner scenarioRunner(simulator, "fuzz", discard, discard);
    runner = &scenarioRunner;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    // With "boot" first, the parser takes the commands that need a booted phone.
    auto parsed = sim::Scenario::parse("boot\n" + text, std::filesystem::temp_directory_path());
    if (std::holds_alternative<sim::ScenarioError>(parsed))
        return 0;
    static const std::set<std::string> leftOut = {"boot", "screenshot"};
    std::vector<sim::ScenarioCommand> commands;
    for (auto command : std::get<sim::Scenario>(parsed).commands()) {
        if (leftOut.count(command.verb) || (command.verb == "dump" && !command.word.empty()))
            continue;
        command.artworkFile.reset();
        cutTimes(command);
        commands.push_back(std::move(command));
    }
    runner->run(commands);
    base::SystemLog::shared().clear();
    return 0;
}
