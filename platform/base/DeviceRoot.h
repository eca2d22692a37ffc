#pragma once
// Maps the phone's absolute paths ("/Library/...", "/var/mobile/...") into the
// device root folder on this machine. The root is, in order: the folder set
// with setPath (the programs' --device-root), the environment variable
// TUNELET_DEVICE_ROOT, the build's staged device tree.
//
// Thread safety: every member may be called from any thread.
#include <filesystem>
#include <optional>
#include <string_view>

namespace base {

class DeviceRoot {
  public:
    static std::filesystem::path path();
    // An empty path returns to the environment / build default.
    static void setPath(const std::filesystem::path& root);

    // The host path for a phone path. Answers nothing (and logs one line) for a
    // path that is not absolute, names a ".." component, or leads through a
    // symbolic link to somewhere outside the root. The target need not exist.
    static std::optional<std::filesystem::path> resolve(std::string_view phonePath);
};

} // namespace base
