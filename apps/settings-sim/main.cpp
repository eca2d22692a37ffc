// settings-sim: the Settings app stand-in: the bundle's pages in the terminal,
// or one page printed or one row changed from a script (kUsage).
// Exit status 2 for a bad page, row, value or option; 1 when a change could
// not be saved (a read-only device, a lock held for more than 5 s).
#include "InteractiveSession.h"
#include "RowPresenter.h"
#include "SettingsApp.h"

#include "platform/base/DeviceRoot.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SystemLog.h"
#include "platform/base/UserDefaults.h"
#include "platform/base/UserDevice.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace {

constexpr int kExitUsage = 2;
constexpr int kExitNotSaved = 1;

const char kUsage[] =
    "usage: settings-sim [--device-root DIR] [--verbose]                    the pages in the terminal\n"
    "       settings-sim [--device-root DIR] [--verbose] show PAGE          print a page's rows\n"
    "       settings-sim [--device-root DIR] [--verbose] set PAGE ROW VALUE change a row, then print the "
    "page\n"
    "       settings-sim --desktop ...    the same against tunelet-desktop's device (~/.config/tunelet12),\n"
    "                                     with only the rows that apply on the desktop\n"
    "       settings-sim --help | --version\n"
    "VALUE is written as `show` prints it (on, 50, Music) or as it is stored (true, com.apple.Music).\n"
    "Without --device-root (or TUNELET_DEVICE_ROOT) it opens your own device, the one\n"
    "springboard-sim's window uses ($XDG_STATE_HOME/tunelet12/device).\n"
    "--verbose also shows the system log's notices on the terminal (every line is in var/log/system.log).\n";

int usageError(const std::string& message) {
    std::fprintf(stderr, "settings-sim: %s\n", message.c_str());
    return kExitUsage;
}

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& name : names)
        out += (out.empty() ? "" : ", ") + name;
    return out;
}

std::vector<std::string> valueRows(const SettingsApp& app, PSListController& page) {
    std::vector<std::string> rows;
    for (const auto& specifier : page.specifiers())
        if (SettingsApp::takesValue(*specifier) && !app.leftOut(specifier->identifier()))
            rows.push_back(specifier->identifier());
    return rows;
}

// The pages, the rows that take a value and what each takes, read from the bundle itself.
std::string pagesText(const SettingsApp& app) {
    std::string out = "pages: " + joined(app.pageNames()) + "\n";
    for (const auto& name : app.pageNames()) {
        auto page = app.pageNamed(name);
        for (const auto& specifier : page ? page->specifiers() : PSListController::Specifiers{})
            if (SettingsApp::takesValue(*specifier) && !app.leftOut(specifier->identifier()))
                out +=
                    "  " + name + " " + specifier->identifier() + ": " + app.valuesTaken(*specifier) + "\n";
    }
    return out;
}

using Outcome = std::optional<std::string>; // why an option cannot be followed, or nothing

// What the options ask for; the other words are the command.
struct CommandLine {
    std::vector<std::string> words;
    bool help = false;
    bool version = false;
    bool desktop = false;
    bool namedDevice = std::getenv("TUNELET_DEVICE_ROOT") != nullptr;
};

// The options, each with what it does; one that takes a folder takes the next argument.
struct Option {
    const char* name;
    bool takesFolder;
    Outcome (*apply)(CommandLine&, const char* folder);
};
const Option kOptions[] = {
    {"--device-root", true,
     [](CommandLine& line, const char* folder) -> Outcome {
         base::DeviceRoot::setPath(folder);
         line.namedDevice = true;
         return std::nullopt;
     }},
    // tunelet-desktop's settings, with the bundle read where it is installed.
    {"--desktop", false,
     [](CommandLine& line, const char*) -> Outcome {
         std::string error;
         if (!base::UserDevice::useDesktopDevice(&error))
             return error;
         line.namedDevice = line.desktop = true;
         return std::nullopt;
     }},
    {"--help", false,
     [](CommandLine& line, const char*) -> Outcome {
         line.help = true;
         return std::nullopt;
     }},
    {"-h", false,
     [](CommandLine& line, const char*) -> Outcome {
         line.help = true;
         return std::nullopt;
     }},
    {"--version", false,
     [](CommandLine& line, const char*) -> Outcome {
         line.version = true;
         return std::nullopt;
     }},
    {"--verbose", false,
     [](CommandLine&, const char*) -> Outcome {
         base::SystemLog::shared().setVerbose(true);
         return std::nullopt;
     }},
};

std::variant<CommandLine, std::string> parseCommandLine(int argc, char** argv) {
    CommandLine line;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const Option* option = nullptr;
        for (const Option& candidate : kOptions)
            if (arg == candidate.name)
                option = &candidate;
        if (!option) {
            if (arg.rfind("--", 0) == 0)
                return "unknown option " + arg + " (see --help)";
            line.words.push_back(arg);
            continue;
        }
        const char* folder = nullptr;
        if (option->takesFolder) {
            if (i + 1 >= argc)
                return arg + " needs a folder";
            folder = argv[++i];
        }
        if (Outcome refused = option->apply(line, folder))
            return *refused;
    }
    return line;
}

} // namespace

int main(int argc, char** argv) {
    auto parsed = parseCommandLine(argc, argv);
    if (auto* refused = std::get_if<std::string>(&parsed))
        return usageError(*refused);
    const auto& [args, help, version, desktop, namedDevice] = std::get<CommandLine>(parsed);
    if (version) {
        std::printf("settings-sim %s\n", TL_VERSION);
        return 0;
    }
    const bool interactive = args.empty() && !help;
    if (!help && !interactive &&
        !((args[0] == "show" && args.size() == 2) || (args[0] == "set" && args.size() == 4))) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    // Interactively the log goes to the system log file only, so it cannot tear the screen.
    base::SystemLog::shared().setMirrorsToStderr(!interactive);

    std::string error;
    // The same device as the simulated phone's window, so a change reaches it and stays
    // (the help only reads the bundle, from the staged tree, and makes no device).
    if (!namedDevice && !help) {
        auto own = base::UserDevice::prepare(false, &error);
        if (!own)
            return usageError(error);
        base::DeviceRoot::setPath(*own);
    }
    auto app = SettingsApp::load(&error);
    if (app)
        app->setDesktop(desktop);
    if (help) {
        std::fputs(kUsage, stdout);
        std::fputs(app ? pagesText(*app).c_str() : ("(" + error + ")\n").c_str(), stdout);
        return 0;
    }
    if (!app)
        return usageError(error);
    if (interactive)
        return InteractiveSession(*app).run();

    if (auto why = app->leftOut(args[1]))
        return usageError("the page '" + args[1] + "' does nothing on the desktop: " + *why);
    auto page = app->pageNamed(args[1]);
    if (!page)
        return usageError("no page named '" + args[1] + "' (pages: " + joined(app->pageNames()) + ")");
    SettingsApp::open(page);
    if (args[0] == "set") {
        if (auto why = app->leftOut(args[2]))
            return usageError("the row '" + args[2] + "' does nothing on the desktop: " + *why);
        auto specifier = page->specifierForID(args[2]);
        if (!specifier) {
            auto rows = valueRows(*app, *page);
            return usageError("no row '" + args[2] + "' on page '" + args[1] + "' (" +
                              (rows.empty() ? "it has none that takes a value" : "rows: " + joined(rows)) +
                              ")");
        }
        std::string note;
        if (!app->setValueFromText(*page, specifier, args[3], &error, &note))
            return usageError(error);
        if (!note.empty())
            std::fprintf(stderr, "settings-sim: %s\n", note.c_str());
        base::RunLoop::main().runUntilIdle();
        // A change that did not reach the file is no change: say so, and do not
        // print the page as if it had been made.
        if (auto failure = base::UserDefaults::finishPendingWrites(base::UserDefaults::kExitWaitSeconds)) {
            std::fprintf(stderr, "settings-sim: %s\n", failure->c_str());
            return kExitNotSaved;
        }
        // Lets the change notification reach the bus before the process ends.
        base::RunLoop::main().runUntilIdle();
    }
    std::fputs(RowPresenter::scriptedText(*page, app->rowFilter()).c_str(), stdout);
    return 0;
}
