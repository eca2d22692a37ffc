// springboard-sim: boots the simulated shell with its tweaks and shows it in
// a window, runs a scenario or the built-in tour headless, or writes one
// screenshot.
#include "apps/springboard-sim/Options.h"
#include "apps/springboard-sim/Scenario.h"
#include "apps/springboard-sim/ScenarioRunner.h"
#include "apps/springboard-sim/ScreenshotFolder.h"
#include "apps/springboard-sim/Simulator.h"
#include "apps/springboard-sim/ThrowawayDevice.h"
#include "apps/springboard-sim/Tour.h"
#include "apps/springboard-sim/WindowSession.h"
#include "platform/activator/LAActivator.h"
#include "platform/base/DeviceRoot.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SystemLog.h"
#include "platform/base/UserDefaults.h"
#include "platform/base/UserDevice.h"
#include "platform/mediaremote/MediaRemoteService.h"
#include "platform/mediaremote/MprisSource.h"
#include "platform/present/ProgramMain.h"
#include "platform/runtime/ClassRegistry.h"

#include <cstdlib>
#include <iostream>

namespace {

// The status for a run that was started properly and then failed: no device, no window, no
// screenshot or a missed expectation. An unusable path or a scenario that does not load returns
// kExitUsage instead.
constexpr int kExitFailed = 1;
constexpr int kExitUsage = present::kExitUsage;

// Prints one tab-separated line per listener to standard output. The shell is booted first because
// `without` decides at boot whether LAActivator is there at all; when it is not, that is an answer
// and not a failure, so the status is still 0.
int listActions(sim::Simulator& simulator, const sim::Options& options) {
    simulator.boot(options.device.value_or(ui::DeviceProfile::Phone), options.without);
    auto dispatcher = rt::sharedInstanceOf<LAActivator>("LAActivator");
    if (!dispatcher) {
        std::cout << "no gesture dispatcher (LAActivator is left out)\n";
        return 0;
    }
    for (const auto& info : dispatcher->listenerInfos()) {
        std::string modes;
        // The comma goes before each mode but the first: two modes a and b become "a,b", and a
        // listener with none prints "-" so its column is not blank.
        for (const auto& m : info.modes)
            modes += (modes.empty() ? "" : ",") + m;
        std::cout << info.name << "\ttitle: " << info.title << "\tdescription: " << info.description
                  << "\tgroup: " << info.group << "\tmodes: " << (modes.empty() ? "-" : modes)
                  << "\ticon: " << (info.hasIcon ? "yes" : "no") << "\n";
    }
    return 0;
}

int runScenario(sim::Simulator& simulator, const sim::Options& options) {
    auto parsed = sim::Scenario::load(*options.scenario);
    if (auto* error = std::get_if<sim::ScenarioError>(&parsed)) {
        if (error->line == 0)
            std::cerr << "springboard-sim: " << error->message << "\n";
        else
            std::cerr << options.scenario->string() << ":" << error->line << ": " << error->message << "\n";
        return kExitUsage;
    }
    sim::ScenarioRunner runner(simulator, options.scenario->string(), std::cout, std::cerr);
    runner.setDefaults(options.device.value_or(ui::DeviceProfile::Phone), options.without, options.play);
    int failed = runner.run(std::get<sim::Scenario>(parsed));
    if (failed)
        std::cerr << options.scenario->string() << ": " << failed << " expectation(s) failed\n";
    // The count itself is not the exit status: a process keeps only the low 8 bits, so 256
    // failures would look like success.
    return failed ? kExitFailed : 0;
}

// The device a run uses when none is named (--device-root, TUNELET_DEVICE_ROOT):
// a scenario or the tour gets a throwaway copy of the staged tree, anything
// else the person's own device; so the build's tree stays as built.
std::optional<std::filesystem::path> chooseDevice(const sim::Options& options,
                                                  std::unique_ptr<sim::ThrowawayDevice>& throwaway) {
    // A named device is used in place, with no copy made and `throwaway` left empty. The option
    // wins over DeviceRoot's path.
    if (options.deviceRoot || std::getenv("TUNELET_DEVICE_ROOT"))
        return options.deviceRoot.value_or(base::DeviceRoot::path());
    std::string error;
    // The tour has no option of its own here: it is the headless run that is left when no
    // scenario, screenshot or action list was asked for.
    bool tour = options.runsHeadless() && !options.scenario && !options.screenshot && !options.listActions;
    if (options.scenario || tour) {
        // Ownership goes to the caller, because the returned path is only good while the throwaway
        // device exists.
        throwaway = sim::ThrowawayDevice::make(tour, &error);
        if (throwaway)
            return throwaway->root();
    } else if (auto own = base::UserDevice::prepare(options.fresh, &error)) {
        return own;
    }
    std::cerr << "springboard-sim: " << error << "\n";
    return std::nullopt;
}

std::filesystem::path screenshotFolder(const sim::Options& options) {
    if (options.output)
        return *options.output;
    return sim::ScreenshotFolder::choose().value_or(".");
}

int runMode(sim::Simulator& simulator, const sim::Options& options) {
    if (options.listActions)
        return listActions(simulator, options);
    if (options.scenario) {
        int status = runScenario(simulator, options);
        // The window continues with the same simulator, so it opens on the state the scenario
        // ended in, and only after every expectation held.
        if (status == 0 && options.window) {
            sim::WindowSession window(simulator, screenshotFolder(options));
            if (!window.run())
                return kExitFailed;
        }
        return status;
    }
    simulator.boot(options.device.value_or(ui::DeviceProfile::Phone), options.without);
    if (options.play)
        simulator.music("play");
    if (options.screenshot) {
        simulator.advance(2);
        return simulator.writeScreenshot(*options.screenshot) ? 0 : kExitFailed;
    }
    if (options.runsHeadless()) {
        // Unlike the window, the tour writes to the working directory when no output is given; a
        // tour that returns nothing counts as failed.
        sim::Tour tour(simulator, options.output.value_or("."), std::cout);
        return tour.run().empty() ? kExitFailed : 0;
    }
    sim::WindowSession window(simulator, screenshotFolder(options));
    if (!window.run()) {
        std::cerr << "springboard-sim: no window could be opened; try --headless\n";
        return kExitFailed;
    }
    return 0;
}

int run(const sim::Options& options) {
    if (auto problem = options.unusablePath()) {
        std::cerr << "springboard-sim: " << *problem << "\n";
        return kExitUsage;
    }
    base::SystemLog::shared().setVerbose(options.verbose);
    // Declared before the simulator so that it is destroyed after it: the device outlasts
    // everything that runs on it.
    std::unique_ptr<sim::ThrowawayDevice> throwaway;
    auto device = chooseDevice(options, throwaway);
    if (!device)
        return kExitFailed;
    sim::Simulator simulator(options.usesVirtualClock(), device);
    if (options.media == "mpris") {
        // Without a session bus the demo player stays the source (connect logs why).
        if (auto source = MprisSource::connect()) {
            // Pinned before the service gets the source, so nobody sees it following another
            // player first.
            source->pin(options.player);
            MediaRemoteService::shared().setSource(source);
        }
    }
    int status = runMode(simulator, options);
    // A save that found the settings file locked by another process is still
    // waiting: it gets a last, bounded chance while the device is there.
    base::UserDefaults::finishPendingWritesBeforeExit("springboard-sim");
    return status;
}

} // namespace

int main(int argc, char** argv) {
    return present::runProgram<sim::Options>("springboard-sim", argc, argv, run);
}
