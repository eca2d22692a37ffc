#include "platform/frontboard/FBSceneManager.h"

#include "platform/springboard/SBApplicationController.h"
#include "platform/springboard/Shell.h"

namespace {
// Apps find their scenes as soon as the scene system is in the process.
[[maybe_unused]] const bool kInstalled = (FBSceneManager::sharedInstance(), true);
} // namespace

FBSceneManager& FBSceneManager::sharedInstance() {
    static FBSceneManager manager;
    return manager;
}

FBSceneManager::FBSceneManager() {
    SBApplication::setMainSceneProvider([](const SBApplication& app) {
        return FBSceneManager::sharedInstance().sceneWithIdentifier(app.bundleIdentifier());
    });
}

std::shared_ptr<FBScene> FBSceneManager::sceneWithIdentifier(std::string_view bundleIdentifier) {
    // The shell's own registry: scenes are there whether or not its class is left out.
    const auto& apps = springboard::Shell::shared().applicationController();
    std::shared_ptr<SBApplication> app =
        apps ? apps->applicationWithBundleIdentifier(bundleIdentifier) : nullptr;
    if (!app || !app->isRunning())
        return nullptr;
    auto it = scenes_.find(bundleIdentifier);
    if (it == scenes_.end())
        it = scenes_.emplace(std::string(bundleIdentifier), std::make_shared<FBScene>(app)).first;
    return it->second;
}
