#include "platform/springboard/LSApplicationWorkspace.h"

#include "platform/base/RunLoop.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/springboard/SBApplicationController.h"
#include "platform/springboard/SpringBoard.h"

std::shared_ptr<LSApplicationWorkspace> LSApplicationWorkspace::defaultWorkspace() {
    return rt::sharedInstanceOf<LSApplicationWorkspace>("LSApplicationWorkspace");
}

LSApplicationWorkspace::LSApplicationWorkspace(std::shared_ptr<SBApplicationController> apps,
                                               std::shared_ptr<SpringBoard> shell)
    : apps_(std::move(apps)), shell_(std::move(shell)) {}

bool LSApplicationWorkspace::openApplicationWithBundleID(const std::string& bundleIdentifier) {
    // The app list is fixed once the shell has booted, so reading it here is
    // safe from any thread; everything else waits for the main thread.
    std::shared_ptr<SBApplication> app = apps_->applicationWithBundleIdentifier(bundleIdentifier);
    if (!app)
        return false;
    base::MainQueue::async([shell = shell_, app] { shell->activateApplication(app); });
    return true;
}
