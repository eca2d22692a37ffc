/*
 * Looks an app up by bundle identifier in the shell's application controller, then launches it
 * suspended or activates it. The launch call is made first and the result is queued afterwards, so
 * the handler never runs inside the caller's own call.
 */
#include "platform/frontboard/FBSSystemService.h"

#include "platform/base/RunLoop.h"
#include "platform/springboard/SBApplicationController.h"
#include "platform/springboard/Shell.h"
#include "platform/springboard/SpringBoard.h"

FBSSystemService& FBSSystemService::sharedService() {
    static FBSSystemService service;
    return service;
}

void FBSSystemService::openApplication(const std::string& bundleIdentifier, const base::Dictionary& options,
                                       ResultHandler withResult) {
    auto& shell = springboard::Shell::shared();
    const auto& apps = shell.applicationController();
    std::shared_ptr<SBApplication> app =
        apps ? apps->applicationWithBundleIdentifier(bundleIdentifier) : nullptr;
    std::optional<std::string> error;
    if (!app) {
        error = "no application " + bundleIdentifier;
    } else {
        auto it = options.find(FBSOpenApplicationOptionKeyActivateSuspended);
        // A missing key or a value that is not a number counts as 0, which takes the activating
        // branch.
        bool suspended = it != options.end() && it->second.asNumber().value_or(0) != 0;
        if (suspended)
            shell.springBoard()->launchSuspended(app);
        else
            shell.springBoard()->activateApplication(app);
    }
    if (withResult)
        base::MainQueue::async([withResult = std::move(withResult), error] { withResult(error); });
}
