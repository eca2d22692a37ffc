#pragma once
// The user's own XDG autostart entry for tunelet-desktop, so the player starts
// with the desktop session: $XDG_CONFIG_HOME/autostart/com.vantor.Tunelet12.desktop
// (else ~/.config/autostart/...), naming this program by its full path. Nothing
// outside the user's folder is touched, so it works the same for an installed
// package and a build.
#include <filesystem>
#include <optional>
#include <string>

namespace desk {

class AutostartEntry {
  public:
    // The entry's path; nothing without XDG_CONFIG_HOME or HOME (absolute).
    static std::optional<std::filesystem::path> path();

    // Writes the entry for `program` (replacing the whole file at once) or removes it. The
    // line for the terminal says what was done or, when false is returned, why not.
    static bool set(bool on, const std::filesystem::path& program, std::string* said);

    // The entry's text: `program` quoted for the Exec key as desktop entries want.
    static std::string text(const std::filesystem::path& program);
};

} // namespace desk
