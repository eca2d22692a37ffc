// settings-sim: the Settings app stand-in.
//   settings-sim [--device-root DIR]                     interactive pages in the terminal
//   settings-sim [--device-root DIR] show PAGE           print a page's rows
//   settings-sim [--device-root DIR] set PAGE ROW VALUE  change a row, then print the page
// Exit status 2 for a bad page, row, value or option.
#include "InteractiveSession.h"
#include "RowPresenter.h"
#include "SettingsApp.h"

#include "platform/base/DeviceRoot.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SystemLog.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

int usageError(const std::string& message) {
    std::fprintf(stderr, "settings-sim: %s\n", message.c_str());
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--device-root") {
            if (i + 1 >= argc)
                return usageError("--device-root needs a folder");
            base::DeviceRoot::setPath(argv[++i]);
        } else if (arg.rfind("--", 0) == 0) {
            return usageError("unknown option " + arg);
        } else {
            args.push_back(arg);
        }
    }
    const bool interactive = args.empty();
    if (!interactive && !((args[0] == "show" && args.size() == 2) || (args[0] == "set" && args.size() == 4)))
        return usageError("usage: settings-sim [--device-root DIR] [show PAGE | set PAGE ROW-ID VALUE]");
    // Interactively the log goes to the system log file only, so it cannot tear the screen.
    base::SystemLog::shared().setMirrorsToStderr(!interactive);

    std::string error;
    auto app = SettingsApp::load(&error);
    if (!app)
        return usageError(error);
    if (interactive)
        return InteractiveSession(*app).run();

    auto page = app->pageNamed(args[1]);
    if (!page)
        return usageError("no page named '" + args[1] + "'");
    SettingsApp::open(page);
    if (args[0] == "set") {
        auto specifier = page->specifierForID(args[2]);
        if (!specifier)
            return usageError("no row '" + args[2] + "' on page '" + args[1] + "'");
        if (!SettingsApp::setValueFromText(*page, specifier, args[3], &error))
            return usageError(error);
        // Lets the change notification reach the bus before the process ends.
        base::RunLoop::main().runUntilIdle();
    }
    std::fputs(RowPresenter::scriptedText(*page).c_str(), stdout);
    return 0;
}
