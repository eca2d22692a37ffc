#pragma once
// tunelet-desktop's command line.
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace desk {

struct Options {
    std::optional<std::filesystem::path> deviceRoot;
    std::optional<std::string> display;
    // The player to follow (an MPRIS bus name, app name or Identity).
    std::optional<std::string> player;
    bool quit = false;
    // --autostart on|off: write or remove the user's autostart entry, then end.
    std::optional<bool> autostart;
    bool help = false;
    bool version = false;

    static std::string usage();
    // The options, or a one-line error naming the offending argument.
    static std::variant<Options, std::string> parse(const std::vector<std::string>& args);
};

} // namespace desk
