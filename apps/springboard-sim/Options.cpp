/*
 * Turns the argument list into an Options value in one pass, looking each argument up first among
 * the switches and then among the settings that take a value. Rules that involve two options are
 * checked after the loop, so the order of arguments does not matter to them. Parsing never touches
 * the disk; unusablePath() does that as a separate step on the finished options. Errors come back
 * as text for the caller to show.
 */
#include "apps/springboard-sim/Options.h"

#include <sstream>

namespace sim {

// Written by hand and not built from the option tables below, so a new or renamed option has to be
// changed here too.
std::string Options::usage() {
    return "usage: springboard-sim [--device-root DIR | --fresh] [--device phone|phone-plus|phone-x|tablet]\n"
           "                       [--headless] [--window] [--scenario FILE] [--media demo|mpris]\n"
           "                       [--player NAME] [--play]\n"
           "                       [--real-time] [--without CLASS[,CLASS]] [--list-actions] [--screenshot "
           "FILE]\n"
           "                       [--output DIR] [--verbose] [--help] [--version]\n"
           "Without a scenario or screenshot, a headless run takes the built-in tour and writes\n"
           "its numbered pictures and contact sheet into --output (default: the current folder).\n"
           "In the window, S saves a screenshot into --output (default: your pictures folder,\n"
           "XDG_PICTURES_DIR of ~/.config/user-dirs.dirs, else $XDG_STATE_HOME/tunelet12).\n"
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

namespace {

using Outcome = std::optional<std::string>; // why an option's value is refused, or nothing

// The options that take no value: each sets its switch.
struct Switch {
    const char* name;
    // A pointer to member lets a row say which bool it sets, so a new switch needs a field and a
    // row but no new branch in parse(). Two names may share a field, as --help and -h do.
    bool Options::*target;
};
constexpr Switch kSwitches[] = {
    {"--help", &Options::help},          {"-h", &Options::help},
    {"--version", &Options::version},    {"--headless", &Options::headless},
    {"--window", &Options::window},      {"--play", &Options::play},
    {"--real-time", &Options::realTime}, {"--fresh", &Options::fresh},
    {"--verbose", &Options::verbose},    {"--list-actions", &Options::listActions},
};

// The options that take a value, the next argument or the text after "=";
// for those that name something, an empty value is no value.
struct Setting {
    const char* name;
    // When false, an empty value still reaches `take`, which refuses it in its own words:
    // `--media=` is answered with the unknown source message and its list of choices.
    bool namesSomething;
    // Stores the value in the options, or returns the complete error line. The lambdas capture
    // nothing, which is what lets them convert to plain function pointers.
    Outcome (*take)(Options&, const std::string&);
};
const Setting kSettings[] = {
    {"--device-root", true,
     [](Options& o, const std::string& v) -> Outcome {
         o.deviceRoot = v;
         return std::nullopt;
     }},
    {"--scenario", true,
     [](Options& o, const std::string& v) -> Outcome {
         o.scenario = v;
         return std::nullopt;
     }},
    {"--screenshot", true,
     [](Options& o, const std::string& v) -> Outcome {
         o.screenshot = v;
         return std::nullopt;
     }},
    {"--output", true,
     [](Options& o, const std::string& v) -> Outcome {
         o.output = v;
         return std::nullopt;
     }},
    {"--device", false,
     [](Options& o, const std::string& v) -> Outcome {
         // Stored before it is checked, which does no harm: on a refusal parse() returns the
         // message and drops the half-filled options.
         o.device = ui::Screen::profileNamed(v);
         if (!o.device)
             return "--device: unknown device '" + v + "' (phone, phone-plus, phone-x, tablet)";
         return std::nullopt;
     }},
    {"--media", false,
     [](Options& o, const std::string& v) -> Outcome {
         if (v != "demo" && v != "mpris")
             return "--media: unknown source '" + v + "' (demo, mpris)";
         o.media = v;
         return std::nullopt;
     }},
    {"--player", true,
     [](Options& o, const std::string& v) -> Outcome {
         o.player = v;
         return std::nullopt;
     }},
    {"--without", false,
     [](Options& o, const std::string& v) -> Outcome {
         std::stringstream list(v);
         std::string name;
         // Repeated --without options add up, so success is judged by growth and not by the list
         // being non-empty. "A,,B" adds A and B; a lone "," adds nothing and is refused even if an
         // earlier --without gave names.
         const size_t before = o.without.size();
         while (std::getline(list, name, ','))
             if (!name.empty())
                 o.without.push_back(name);
         if (o.without.size() == before)
             return "--without needs at least one class name";
         return std::nullopt;
     }},
};

// Serves both tables, since all it needs is a `name` member, and the array reference lets the size
// be deduced. The result points into the table, or is null when no row matches exactly.
template <class Entry, size_t N> const Entry* named(const Entry (&table)[N], const std::string& name) {
    for (const Entry& entry : table)
        if (name == entry.name)
            return &entry;
    return nullptr;
}

} // namespace

std::variant<Options, std::string> Options::parse(const std::vector<std::string>& args) {
    Options o;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::optional<std::string> value;
        // Only arguments starting with "--" are split, and at the first '=', so "--output=a=b"
        // gives the value "a=b". "-h=x" stays whole and ends up as an unknown option.
        if (auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
        }
        if (const Switch* option = named(kSwitches, arg)) {
            if (value)
                return arg + " takes no value";
            o.*option->target = true;
            continue;
        }
        const Setting* option = named(kSettings, arg);
        // Quotes args[i] and not `arg`, which may have lost its "=value" part by now.
        if (!option)
            return "unknown option '" + args[i] + "' (see --help)";
        // The next argument is taken as it stands, even if it begins with dashes. Advancing `i`
        // keeps the loop from reading it again as an option.
        if (!value && i + 1 < args.size())
            value = args[++i];
        if (!value || (option->namesSomething && value->empty()))
            return arg + " needs a value";
        // A setting given twice is simply taken twice: the later value replaces the earlier one,
        // except for --without, which collects.
        if (Outcome refused = option->take(o, *value))
            return *refused;
    }
    if (o.fresh && o.deviceRoot)
        return "--fresh starts your own device afresh and takes no --device-root";
    if (o.window && o.headless)
        return "--window and --headless exclude each other";
    // `media` starts out as "demo", so --player without any --media is refused as well.
    if (o.player && o.media != "mpris")
        return "--player needs --media mpris";
    return o;
}

std::optional<std::string> Options::unusablePath() const {
    // With an error code the checks do not throw; a path that cannot be examined counts as not
    // being a folder.
    std::error_code ec;
    if (deviceRoot && !std::filesystem::is_directory(*deviceRoot, ec))
        return "--device-root: " + deviceRoot->string() + " is not a folder";
    if (screenshot) {
        // A bare file name such as "shot.png" has an empty parent path, which is_directory would
        // reject, so it is taken as the current folder.
        auto folder =
            screenshot->parent_path().empty() ? std::filesystem::path(".") : screenshot->parent_path();
        if (!std::filesystem::is_directory(folder, ec))
            return "--screenshot: no folder " + folder.string() + " to write into";
    }
    return std::nullopt;
}

} // namespace sim
