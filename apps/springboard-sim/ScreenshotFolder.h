#pragma once
// Where the window's S key saves its pictures: the person's pictures folder as
// their XDG user-dirs file names it (XDG_PICTURES_DIR in
// $XDG_CONFIG_HOME/user-dirs.dirs, else ~/.config/user-dirs.dirs), else the
// program's state folder ($XDG_STATE_HOME/tunelet12, else
// ~/.local/state/tunelet12), never the folder it was started from. The file is
// read here, bounded, rather than by running xdg-user-dir, which sources it as
// shell code.
#include <filesystem>
#include <optional>
#include <string>

namespace sim {

class ScreenshotFolder {
  public:
    // The folder to save into; nothing without HOME or XDG_STATE_HOME.
    static std::optional<std::filesystem::path> choose();

    // XDG_PICTURES_DIR from the text of a user-dirs file, the last one given:
    // "$HOME/Path" or "/absolute/path", in double quotes, with backslash escapes.
    // Nothing for any other form, or for the home folder itself (the entry
    // switched off).
    static std::optional<std::filesystem::path> picturesIn(const std::string& userDirs,
                                                           const std::filesystem::path& home);
};

} // namespace sim
