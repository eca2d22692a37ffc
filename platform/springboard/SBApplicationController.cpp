/*
 * Keeps the installed apps in install order and finds them by bundle identifier with a linear
 * search.
 */
#include "platform/springboard/SBApplicationController.h"

#include "platform/base/SystemLog.h"
#include "platform/runtime/ClassRegistry.h"

std::shared_ptr<SBApplicationController> SBApplicationController::sharedInstance() {
    return rt::sharedInstanceOf<SBApplicationController>("SBApplicationController");
}

std::shared_ptr<SBApplication>
SBApplicationController::applicationWithBundleIdentifier(std::string_view bundleIdentifier) const {
    // install() keeps identifiers unique, so the first match is the only one.
    for (const auto& app : apps_)
        if (app->bundleIdentifier() == bundleIdentifier)
            return app;
    return nullptr;
}

void SBApplicationController::install(std::shared_ptr<SBApplication> app) {
    // The null test comes first because the look-up reads the app's identifier.
    if (!app || applicationWithBundleIdentifier(app->bundleIdentifier())) {
        base::log("SBApplicationController: refused to install an app twice or without one");
        return;
    }
    apps_.push_back(std::move(app));
}
