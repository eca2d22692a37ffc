#pragma once
// The desktop user's own device (base::UserDevice::desktopFolder()): made on
// first use, and at every start its Library (tweak, settings bundle,
// artworks) is brought up to date from the pristine tree this program came
// with, so a rebuilt or reinstalled player is the one that runs. The settings
// and the log under var/ are the user's and are never touched.
#include <filesystem>
#include <optional>

namespace desk {

class DesktopDevice {
  public:
    // The pristine tree: share/tunelet12/device beside an installed program, else the build's.
    static std::filesystem::path pristineTree();
    // The prepared device; nothing (logged) when there is no user folder or it cannot be written.
    static std::optional<std::filesystem::path> prepare(const std::filesystem::path& pristine);
};

} // namespace desk
