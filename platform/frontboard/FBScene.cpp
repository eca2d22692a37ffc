/*
 * Ties one app to the objects that host it. Settings and orientation are read from the app on each
 * call, while the mutable record takes the app's state once, at construction.
 */
#include "platform/frontboard/FBScene.h"

#include "platform/frontboard/FBSceneClient.h"
#include "platform/frontboard/FBSceneClientProvider.h"
#include "platform/frontboard/FBSceneHostManager.h"
#include "platform/springboard/SBApplication.h"

// The client is built from provider_, so provider_ must stay declared before client_.
FBScene::FBScene(const std::shared_ptr<SBApplication>& app)
    : app_(app), identifier_(app->bundleIdentifier()),
      mutableSettings_(std::make_shared<FBSMutableSceneSettings>(app->isBackgrounded())),
      provider_(std::make_shared<FBSceneClientProvider>()),
      client_(std::make_shared<FBSceneClient>(app, provider_)) {}

std::shared_ptr<FBSSceneSettings> FBScene::settings() const {
    auto app = app_.lock();
    // A scene whose app is gone reports itself as backgrounded.
    return std::make_shared<FBSSceneSettings>(app ? app->isBackgrounded() : true);
}

int64_t FBScene::currentInterfaceOrientation() const {
    auto app = app_.lock();
    return app ? app->orientation() : 0;
}

std::shared_ptr<FBSceneHostManager> FBScene::hostManager() {
    // Once the app is gone this yields null, unless the manager was made earlier.
    if (!hostManager_)
        if (auto app = app_.lock())
            hostManager_ = std::make_shared<FBSceneHostManager>(app);
    return hostManager_;
}
