#pragma once
// Maps the phone's absolute paths ("/Library/...", "/var/mobile/...") into the
// device root folder on this machine. The root is, in order: the folder set
// with setPath (the programs' --device-root), the environment variable
// TUNELET_DEVICE_ROOT, the build's staged device tree. A separate system tree
// (setSystemPath) may hold /Library, the installed software that the programs
// only read (tweak, settings bundle, artworks), while the root keeps what is
// written (/var: the settings, caches and log): a program that updates the
// installed files then never rewrites a file another process has loaded.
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
    // The tree phone paths under /Library resolve against; the root when none is set (empty).
    static std::filesystem::path systemPath();
    static void setSystemPath(const std::filesystem::path& tree);

    // The host path for a phone path. Answers nothing (and logs one line) for a
    // path that is not absolute, names a ".." component, or leads through a
    // symbolic link to somewhere outside the tree it resolves against. The
    // target need not exist.
    static std::optional<std::filesystem::path> resolve(std::string_view phonePath);
};

} // namespace base
