/*
 * Turns the command line into an Options value or a one-line error text, and holds the help text
 * printed for it. The parser walks the arguments once, from left to right, and stops at the first
 * one it cannot accept. Rules that involve two options are checked only after that walk, so the
 * order in which a person types them makes no difference. Whether the named folders exist is a
 * separate question, answered by a second method that looks at the disk, so parsing itself touches
 * no files.
 */
#include "apps/springboard-sim/Options.h"

#include <sstream>

namespace sim {

std::string Options::usage() {
    return "usage: springboard-sim [--device-root DIR | --fresh] [--device phone|phone-plus|phone-x|tablet]\n"
           "                       [--headless] [--window] [--scenario FILE] [--media demo|mpris]\n"
           "                       [--player NAME] [--play]\n"
           "                       [--real-time] [--without CLASS[,CLASS]] [--list-actions] [--screenshot "
           "FILE]\n"
           "                       [--output DIR] [--verbose] [--help]\n"
           "Without a scenario or screenshot, a headless run takes the built-in tour and writes\n"
           "its numbered pictures and contact sheet into --output (default: the current folder).\n"
           "--media mpris follows the players on the session bus (without one it says so and\n"
           "keeps the demo player); such a run keeps the real clock even headless, so a\n"
           "scenario's `wait` takes real time: wait for a player with `await SECONDS PATH OP JSON`.\n"
           "--player NAME stays with that player while it is on the bus (its bus name, the part\n"
           "after org.mpris.MediaPlayer2., its app name or its Identity: --player mpv); Tab in\n"
           "the window follows the next player.\n"
           "--real-time runs a headless scenario on the real clock too: while `wait` or `await`\n"
           "waits, notifications posted by other processes (settings-sim) arrive and are handled.\n"
           "Without --device-root (or TUNELET_DEVICE_ROOT) the window, --screenshot and --list-actions\n"
           "use your own device in $XDG_STATE_HOME/tunelet12/device (~/.local/state/...), made from\n"
           "the build's staged tree on first use with the player on the first page; --fresh makes it\n"
           "anew. A scenario and the tour run on a throwaway copy; the staged tree stays as built.\n"
           "The terminal shows the system log's warnings; --verbose shows every line (all of them\n"
           "are kept in the device's var/log/system.log).\n";
}

// Each option overwrites its own field, so of two `--output` values the later one stays, while the
// names of several `--without` options add up. The variant holds a string exactly when something
// was refused.
std::variant<Options, std::string> Options::parse(const std::vector<std::string>& args) {
    Options o;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::optional<std::string> inlineValue;
        // Only an argument that begins with "--" is split, and at its first '=': `--output=a=b`
        // becomes the name `--output` and the value `a=b`. The rfind with position 0 is a prefix
        // test.
        if (auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
        }
        // An inline value wins; otherwise the following argument is consumed by moving the loop's
        // own index, so the loop does not read it again as an option. Call it once per option,
        // since a second call would take yet another argument.
        auto value = [&]() -> std::optional<std::string> {
            if (inlineValue)
                return inlineValue;
            if (i + 1 < args.size())
                return args[++i];
            return std::nullopt;
        };
        auto needsValue = [&](const std::string& name) { return name + " needs a value"; };
        // A switch refuses an inline value, so `--play=no` is an error and does not quietly turn
        // playing on. The target stays as it was in that case.
        auto flag = [&](bool& target) -> std::optional<std::string> {
            if (inlineValue)
                return arg + " takes no value";
            target = true;
            return std::nullopt;
        };
        std::optional<std::string> error;
        if (arg == "--help" || arg == "-h") {
            error = flag(o.help);
        } else if (arg == "--headless") {
            error = flag(o.headless);
        } else if (arg == "--window") {
            error = flag(o.window);
        } else if (arg == "--play") {
            error = flag(o.play);
        } else if (arg == "--real-time") {
            error = flag(o.realTime);
        } else if (arg == "--fresh") {
            error = flag(o.fresh);
        } else if (arg == "--verbose") {
            error = flag(o.verbose);
        } else if (arg == "--list-actions") {
            error = flag(o.listActions);
        } else if (arg == "--device-root" || arg == "--scenario" || arg == "--screenshot" ||
                   arg == "--output") {
            // `--output=` yields a value that is present but empty, so both conditions are tested
            // before it is used as a path.
            auto v = value();
            if (!v || v->empty())
                return needsValue(arg);
            if (arg == "--device-root")
                o.deviceRoot = *v;
            else if (arg == "--scenario")
                o.scenario = *v;
            else if (arg == "--screenshot")
                o.screenshot = *v;
            else
                o.output = *v;
        } else if (arg == "--device") {
            auto v = value();
            if (!v)
                return needsValue(arg);
            // The lookup result goes straight into the option and is then tested, which is enough
            // because an unknown name ends the parse and the half-filled options are dropped.
            o.device = ui::Screen::profileNamed(*v);
            if (!o.device)
                return "--device: unknown device '" + *v + "' (phone, phone-plus, phone-x, tablet)";
        } else if (arg == "--media") {
            auto v = value();
            if (!v)
                return needsValue(arg);
            if (*v != "demo" && *v != "mpris")
                return "--media: unknown source '" + *v + "' (demo, mpris)";
            o.media = *v;
        } else if (arg == "--player") {
            auto v = value();
            if (!v || v->empty())
                return needsValue(arg);
            o.player = *v;
        } else if (arg == "--without") {
            auto v = value();
            if (!v)
                return needsValue(arg);
            std::stringstream list(*v);
            std::string name;
            // Remembers how many names earlier `--without` options left, so this one can be
            // required to add its own. `A,,B` adds A and B because empty pieces are skipped; a
            // lone `,` adds nothing and is refused.
            size_t before = o.without.size();
            while (std::getline(list, name, ','))
                if (!name.empty())
                    o.without.push_back(name);
            if (o.without.size() == before)
                return "--without needs at least one class name";
        } else {
            // Quotes the argument as typed, including any `=value` part that was cut from `arg`
            // above.
            return "unknown option '" + args[i] + "' (see --help)";
        }
        // Only the switches report through `error`; options with values return their message
        // directly.
        if (error)
            return *error;
    }
    if (o.fresh && o.deviceRoot)
        return "--fresh starts your own device afresh and takes no --device-root";
    if (o.window && o.headless)
        return "--window and --headless exclude each other";
    // The media source starts as "demo", so `--player` alone is refused as well. Checking here
    // lets `--player` stand before `--media mpris`.
    if (o.player && o.media != "mpris")
        return "--player needs --media mpris";
    return o;
}

// Returns nothing when the paths can be used. The error_code overloads keep a missing or
// unreadable folder from throwing; it simply counts as not a folder.
std::optional<std::string> Options::unusablePath() const {
    std::error_code ec;
    if (deviceRoot && !std::filesystem::is_directory(*deviceRoot, ec))
        return "--device-root: " + deviceRoot->string() + " is not a folder";
    if (screenshot) {
        // A bare file name such as `shot.png` has an empty parent path, which would not pass as a
        // folder, so the current folder stands in for it.
        auto folder =
            screenshot->parent_path().empty() ? std::filesystem::path(".") : screenshot->parent_path();
        if (!std::filesystem::is_directory(folder, ec))
            return "--screenshot: no folder " + folder.string() + " to write into";
    }
    return std::nullopt;
}

} // namespace sim
