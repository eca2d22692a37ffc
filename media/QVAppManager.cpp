/*
 * Looks up applications by bundle identifier, moves running ones between background and
 * foreground, and launches them. An application from appWithBundleID or currentApp is what setApp
 * and openApp take, and both return quietly when handed none. setApp edits the scene and tells its
 * client directly, while openApp goes through the system service or, on a global queue, the
 * application workspace. Outcomes are not reported back to the caller.
 */
#include "media/QVAppManager.h"

#include "platform/base/RunLoop.h"
#include "platform/frontboard/FBSSceneSettingsDiff.h"
#include "platform/frontboard/FBSSystemService.h"
#include "platform/frontboard/FBScene.h"
#include "platform/frontboard/FBSceneClient.h"
#include "platform/frontboard/FBSceneClientProvider.h"
#include "platform/frontboard/FBSceneManager.h"
#include "platform/springboard/LSApplicationWorkspace.h"
#include "platform/springboard/SBApplication.h"
#include "platform/springboard/SBApplicationController.h"
#include "platform/springboard/SpringBoard.h"

std::shared_ptr<QVAppManager> QVAppManager::sharedInstance() {
    // A function-local static is made exactly once, also when threads race for it.
    static const std::shared_ptr<QVAppManager> instance = std::make_shared<QVAppManager>();
    return instance;
}

std::shared_ptr<SBApplication> QVAppManager::appWithBundleID(const std::string& bundleID) const {
    auto controller = SBApplicationController::sharedInstance();
    return controller ? controller->applicationWithBundleIdentifier(bundleID) : nullptr;
}

// The scene is found under the app's bundle identifier; without one there is nothing to change.
void QVAppManager::setApp(const std::shared_ptr<SBApplication>& app, bool backgrounded) const {
    if (!app)
        return;
    std::shared_ptr<FBScene> scene =
        FBSceneManager::sharedInstance().sceneWithIdentifier(app->bundleIdentifier());
    if (!scene)
        return;
    scene->mutableSettings()->setBackgrounded(backgrounded);

    const std::shared_ptr<FBSceneClientProvider>& provider = scene->clientProvider();
    const std::shared_ptr<FBSceneClient>& client = scene->client();
    // The client gets its own mutable copy with the flag set, and the diff is built between the
    // scene's settings and that copy. If the scene has no settings, the copy stays null and is
    // passed on as such.
    std::shared_ptr<FBSSceneSettings> settings = scene->settings();
    std::shared_ptr<FBSMutableSceneSettings> changed = settings ? settings->mutableCopy() : nullptr;
    if (changed)
        changed->setBackgrounded(backgrounded);
    auto diff = FBSSceneSettingsDiff::diffFromSettings(settings, changed);

    // The update is bracketed by the provider's transaction. Nothing returns between begin and
    // end, so the two stay paired even when there is no client; keep it so when adding steps.
    if (provider)
        provider->beginTransaction();
    if (client)
        client->hostDidUpdateSettings(scene, changed, diff, nullptr, nullptr);
    if (provider)
        provider->endTransaction();
}

void QVAppManager::openApp(std::shared_ptr<SBApplication> app, bool suspended) const {
    if (!app)
        return;
    if (suspended) {
        // The empty completion handler drops the service's answer, so a failed launch goes
        // unnoticed here.
        base::Dictionary options{{FBSOpenApplicationOptionKeyActivateSuspended, base::Value(1)}};
        FBSSystemService::sharedService().openApplication(app->bundleIdentifier(), options,
                                                          [](std::optional<std::string>) {});
        return;
    }
    // The task touches nothing but the app it holds and the workspace, which
    // takes requests from any thread.
    base::GlobalQueue::async([app = std::move(app)] {
        // The app was moved into the task, which keeps it alive until this runs, even if the
        // caller has let go of it.
        if (auto workspace = LSApplicationWorkspace::defaultWorkspace())
            workspace->openApplicationWithBundleID(app->bundleIdentifier());
    });
}

std::shared_ptr<SBApplication> QVAppManager::currentApp() const {
    auto shell = SpringBoard::sharedApplication();
    return shell ? shell->_accessibilityTopDisplay() : nullptr;
}
