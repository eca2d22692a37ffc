// tunelet-desktop: the Tunelet12 player floating over a real Linux desktop,
// following the music that plays there over MPRIS.
#include "apps/tunelet-desktop/DesktopDevice.h"
#include "apps/tunelet-desktop/Options.h"
#include "platform/base/DeviceRoot.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SystemLog.h"
#include "platform/base/UserDefaults.h"
#include "platform/desktop/DesktopSession.h"
#include "platform/mediaremote/MediaRemoteService.h"
#include "platform/mediaremote/MprisSource.h"

#include <cstdlib>
#include <iostream>
#include <malloc.h>

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

int run(const desk::Options& options) {
    if (!std::getenv("DISPLAY")) {
        std::cerr
            << (std::getenv("WAYLAND_DISPLAY")
                    ? "tunelet-desktop: no X11 display (DISPLAY is not set): start XWayland for this "
                      "session\n"
                    : "tunelet-desktop: no display (DISPLAY is not set): run it from a desktop session\n");
        return kExitFailed;
    }
    if (options.deviceRoot) {
        base::DeviceRoot::setPath(std::filesystem::absolute(*options.deviceRoot));
    } else if (!std::getenv("TUNELET_DEVICE_ROOT")) {
        auto device = desk::DesktopDevice::prepare(desk::DesktopDevice::pristineTree());
        if (!device)
            return kExitFailed;
        base::DeviceRoot::setPath(*device);
    }
    // The source's own line speaks of the phone's demo player; here there is none to keep.
    base::SystemLog::shared().setMirrorsToStderr(false);
    auto source = MprisSource::connect();
    base::SystemLog::shared().setMirrorsToStderr(true);
    if (!source) {
        std::cerr
            << "tunelet-desktop: no D-Bus session bus (DBUS_SESSION_BUS_ADDRESS); run it from a desktop "
               "session\n";
        return kExitFailed;
    }
    MediaRemoteService::shared().setSource(source);
    desktop::DesktopSession session;
    if (!session.start(options.display))
        return kExitFailed;
    session.run();
    // A save that found the settings file locked by another process is still waiting.
    base::UserDefaults::finishPendingWritesBeforeExit("tunelet-desktop");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Freed large blocks (artwork bytes) go straight back to the system, as in springboard-sim.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    auto parsed = desk::Options::parse(std::vector<std::string>(argv + 1, argv + argc));
    if (auto* error = std::get_if<std::string>(&parsed)) {
        std::cerr << "tunelet-desktop: " << *error << "\n";
        return kExitUsage;
    }
    const auto& options = std::get<desk::Options>(parsed);
    if (options.help) {
        std::cout << desk::Options::usage();
        return 0;
    }
    int status = run(options);
    base::GlobalQueue::drain();
    return status;
}
