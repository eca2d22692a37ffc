#pragma once
// Devices made from the build's staged tree, so that no run writes into it:
// a person's own device, kept between runs in their state folder
// ($XDG_STATE_HOME/tunelet12/device, else ~/.local/state/tunelet12/device),
// and throwaway copies for runs that must start from a freshly installed phone.
// The staged tree's settings and log are never copied; a person's own device
// gets the first-run settings (the player on the first page of icons) laid over.
//
// Thread safety: call from one thread; two processes making the same device at
// once both end up with one whole device (made aside, then renamed into place).
#include <filesystem>
#include <optional>
#include <string>

namespace base {

class UserDevice {
  public:
    // The folder of a person's own device; nothing without XDG_STATE_HOME or HOME.
    static std::optional<std::filesystem::path> folder();

    // The folder of the device tunelet-desktop keeps in the user's configuration, shared
    // with settings-sim --desktop: $XDG_CONFIG_HOME/tunelet12, else ~/.config/tunelet12;
    // nothing without either variable.
    static std::optional<std::filesystem::path> desktopFolder();

    // The tree of installed software the desktop programs read /Library from (the tweak, the
    // settings bundle, the artworks) and devices are copied from: lib/tunelet12/device beside an
    // installed program (../lib/tunelet12/device from the executable's folder, under /usr
    // ../lib/<multiarch>/tunelet12/device: it holds the player's libraries), else the build's
    // staged tree.
    static std::filesystem::path installedTree();
    // Points the device root at desktopFolder(), which thus holds only what is written there
    // (settings, caches, the log), and /Library at installedTree(), read where it lies and
    // never copied. False, with a reason, without a folder for the settings.
    static bool useDesktopDevice(std::string* error);

    // The person's own device, made on first use, or made anew (everything in it
    // dropped) when `fresh`. Nothing, with a one-line reason, when it cannot be made.
    static std::optional<std::filesystem::path> prepare(bool fresh, std::string* error);

    // Copies installedTree() into `to` (made, must not exist yet) as a phone just
    // installed; with the first-run settings when `firstRun` (device-first-run beside an
    // installed tree). False with a reason.
    static bool copyStagedTree(const std::filesystem::path& to, bool firstRun, std::string* error);
};

} // namespace base
