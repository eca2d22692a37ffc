// tunelet-desktop: the Tunelet12 player floating over a real Linux desktop,
// following the music that plays there over MPRIS.
#include "apps/tunelet-desktop/AutostartEntry.h"
#include "apps/tunelet-desktop/DisplayInstance.h"
#include "apps/tunelet-desktop/Options.h"
#include "platform/base/DeviceRoot.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SystemLog.h"
#include "platform/base/UserDefaults.h"
#include "platform/base/UserDevice.h"
#include "platform/desktop/DesktopSession.h"
#include "platform/desktop/LayerShellWindow.h"
#include "platform/mediaremote/MediaRemoteService.h"
#include "platform/mediaremote/MprisSource.h"
#include "platform/present/ProgramMain.h"

#include <cstdlib>
#include <iostream>

namespace {

constexpr int kExitFailed = 1;
constexpr char kNoBus[] =
    "tunelet-desktop: no D-Bus session bus (DBUS_SESSION_BUS_ADDRESS); run it from a desktop session\n";

int quitRunning(const std::string& display) {
    std::string why;
    switch (desk::DisplayInstance::quit(display, &why)) {
    case desk::DisplayInstance::Answer::Done:
        return 0;
    case desk::DisplayInstance::Answer::NoneRunning:
        std::cerr << "tunelet-desktop: no player runs on display " << display << "; nothing to quit\n";
        return kExitFailed;
    case desk::DisplayInstance::Answer::NoAnswer:
        std::cerr << "tunelet-desktop: the player on display " << display << " did not quit: " << why << "\n";
        return kExitFailed;
    case desk::DisplayInstance::Answer::NoBus:
        break;
    }
    std::cerr << kNoBus;
    return kExitFailed;
}

// A second start: the running player comes forward with this start's wish. Nothing when that
// one went away meanwhile (this start then takes its place).
std::optional<int> handOff(const std::string& display, const std::optional<std::string>& player) {
    std::string why;
    switch (desk::DisplayInstance::handOff(display, player, &why)) {
    case desk::DisplayInstance::Answer::Done:
        std::cout << "tunelet-desktop: already running on display " << display
                  << (player ? "; it follows " + *player + " now\n" : "; brought it forward\n");
        return 0;
    case desk::DisplayInstance::Answer::NoneRunning:
        return std::nullopt;
    case desk::DisplayInstance::Answer::NoAnswer:
        std::cerr << "tunelet-desktop: a player runs on display " << display
                  << " but does not answer: " << why << "\n";
        return kExitFailed;
    case desk::DisplayInstance::Answer::NoBus:
        break;
    }
    std::cerr << kNoBus;
    return kExitFailed;
}

int run(const desk::Options& options) {
    if (options.autostart) {
        std::error_code ec;
        const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
        std::string said = "cannot tell where this program is: " + ec.message();
        const bool done = !ec && desk::AutostartEntry::set(*options.autostart, self, &said);
        (done ? std::cout : std::cerr) << "tunelet-desktop: " << said << "\n";
        return done ? 0 : kExitFailed;
    }
    // Wayland's own way where the compositor offers the layer shell; else X11, also through
    // XWayland. The display's name is the one the player is claimed for.
    const char* displayVariable = std::getenv("DISPLAY");
    const char* waylandDisplay = std::getenv("WAYLAND_DISPLAY");
    const bool native = waylandDisplay && desktop::LayerShellWindow::isAvailable();
    if (!displayVariable && !native) {
        std::cerr << (waylandDisplay
                          ? "tunelet-desktop: no X11 display (DISPLAY is not set) and no Wayland "
                            "compositor with the layer shell: start XWayland for this session\n"
                          : "tunelet-desktop: no display (DISPLAY is not set): run it from a desktop "
                            "session\n");
        return kExitFailed;
    }
    const std::string display =
        native ? std::string("wayland:") + waylandDisplay : std::string(displayVariable);
    if (options.quit)
        return quitRunning(display);
    if (options.deviceRoot) {
        base::DeviceRoot::setPath(std::filesystem::absolute(*options.deviceRoot));
    } else if (std::string error;
               !std::getenv("TUNELET_DEVICE_ROOT") && !base::UserDevice::useDesktopDevice(&error)) {
        std::cerr << "tunelet-desktop: " << error << "\n";
        return kExitFailed;
    }
    desktop::DesktopSession session;
    // The player asked for, at this start or by a later one.
    auto follow = [&session](const std::optional<std::string>& player) {
        if (player)
            session.followPlayer(player);
    };
    desk::DisplayInstance instance;
    desk::DisplayInstance::Handlers handlers{[&](const std::optional<std::string>& player) {
                                                 follow(player);
                                                 session.comeForward();
                                             },
                                             [] { base::RunLoop::main().stop(); }};
    // Twice: a running player that ends between our look and our call leaves the name free.
    for (int attempt = 0;; ++attempt) {
        std::string why;
        auto claim = instance.claim(display, handlers, &why);
        if (claim == desk::DisplayInstance::Claim::Ours)
            break;
        if (claim == desk::DisplayInstance::Claim::NoBus) {
            std::cerr << kNoBus;
            return kExitFailed;
        }
        if (auto status = handOff(display, options.player))
            return *status;
        if (attempt == 1) {
            std::cerr << "tunelet-desktop: display " << display
                      << "'s player name is taken but nobody answers\n";
            return kExitFailed;
        }
    }
    // The source's own line speaks of the phone's demo player; here there is none to keep.
    base::SystemLog::shared().setMirrorsToStderr(false);
    auto source = MprisSource::connect();
    base::SystemLog::shared().setMirrorsToStderr(true);
    if (!source) {
        std::cerr << kNoBus;
        return kExitFailed;
    }
    MediaRemoteService::shared().setSource(source);
    if (!session.start(options.display))
        return kExitFailed;
    follow(options.player);
    session.run();
    // A save that found the settings file locked by another process is still waiting.
    base::UserDefaults::finishPendingWritesBeforeExit("tunelet-desktop");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    return present::runProgram<desk::Options>("tunelet-desktop", argc, argv, run);
}
