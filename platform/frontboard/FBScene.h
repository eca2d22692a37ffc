#pragma once
// A running app's main scene, registered under its bundle identifier.
// settings() is the app's state now; mutableSettings() is the host's record
// to edit, which reaches the app only through client(). Holds the app
// weakly; main thread only.
#include "platform/frontboard/FBSMutableSceneSettings.h"

#include <cstdint>
#include <memory>
#include <string>

class FBSceneClient;
class FBSceneClientProvider;
class FBSceneHostManager;
class SBApplication;

class FBScene : public std::enable_shared_from_this<FBScene> {
  public:
    explicit FBScene(const std::shared_ptr<SBApplication>& app);

    const std::string& identifier() const { return identifier_; }
    std::shared_ptr<FBSSceneSettings> settings() const;
    const std::shared_ptr<FBSMutableSceneSettings>& mutableSettings() const { return mutableSettings_; }
    const std::shared_ptr<FBSceneClientProvider>& clientProvider() const { return provider_; }
    const std::shared_ptr<FBSceneClient>& client() const { return client_; }
    // The app's orientation (1 to 4); 0 when the app is gone.
    int64_t currentInterfaceOrientation() const;
    // Made on first use, one per scene.
    std::shared_ptr<FBSceneHostManager> hostManager();

  private:
    std::weak_ptr<SBApplication> app_;
    std::string identifier_;
    std::shared_ptr<FBSMutableSceneSettings> mutableSettings_;
    std::shared_ptr<FBSceneClientProvider> provider_;
    std::shared_ptr<FBSceneClient> client_;
    std::shared_ptr<FBSceneHostManager> hostManager_;
};
