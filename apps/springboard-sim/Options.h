#pragma once
// The simulator's command line.
#include "platform/ui/Screen.h"

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace sim {

struct Options {
    std::optional<std::filesystem::path> deviceRoot;
    // Makes the person's own device anew from the staged tree before the run.
    bool fresh = false;
    std::optional<ui::DeviceProfile> device; // nothing: the phone (or the scenario's choice)
    bool headless = false;
    bool window = false; // asked for explicitly (with --scenario)
    std::optional<std::filesystem::path> scenario;
    std::string media = "demo";
    // With --media mpris: the player to stay with while it is on the bus.
    std::optional<std::string> player;
    bool play = false;
    // Headless on the real clock, so that other processes (settings-sim) reach a running scenario.
    bool realTime = false;
    std::vector<std::string> without;
    bool listActions = false;
    std::optional<std::filesystem::path> screenshot;
    // Where the headless tour writes its pictures (default: the current folder) and the
    // window's S key its screenshots (default: ScreenshotFolder::choose()).
    std::optional<std::filesystem::path> output;
    // The system log's notices on the terminal too, not only its warnings.
    bool verbose = false;
    bool help = false;
    bool version = false;

    // A scenario or a screenshot runs headless unless a window was asked for.
    bool runsHeadless() const { return window ? false : headless || scenario || screenshot || listActions; }

    // Headless runs take no real time, except with real players: their replies
    // and time-outs come in real time, so --media mpris keeps the real clock;
    // --real-time keeps it for anything else outside the process.
    bool usesVirtualClock() const { return runsHeadless() && media != "mpris" && !realTime; }

    // Checked before anything boots, so a mistyped path is an error and not a
    // phone without its tweaks, or folders made where none were meant: the
    // first of --device-root (an existing folder) and --screenshot (into an
    // existing folder) that cannot be used. The scenario file is checked as it is read.
    std::optional<std::string> unusablePath() const;

    static std::string usage();
    // The options, or a one-line error naming the offending argument.
    static std::variant<Options, std::string> parse(const std::vector<std::string>& args);
};

} // namespace sim
