#pragma once
// The app side of a scene: told of new settings, it runs the app in the
// background or the foreground (a backgrounded app's screen stops
// refreshing). Holds the app weakly; main thread only.
#include "platform/frontboard/FBSSceneSettingsDiff.h"

#include <functional>
#include <memory>

class FBScene;
class FBSceneClientProvider;
class SBApplication;

class FBSceneClient {
  public:
    FBSceneClient(std::weak_ptr<SBApplication> app, std::weak_ptr<FBSceneClientProvider> provider);

    // Applies `settings` as a whole (an empty diff is no reason to skip it),
    // inside the provider's open transaction if there is one. The transition
    // context is not used; `completion` runs after the settings are applied.
    void hostDidUpdateSettings(const std::shared_ptr<FBScene>& scene,
                               std::shared_ptr<FBSSceneSettings> settings,
                               const std::shared_ptr<FBSSceneSettingsDiff>& diff,
                               const void* transitionContext, std::function<void()> completion);

  private:
    std::weak_ptr<SBApplication> app_;
    std::weak_ptr<FBSceneClientProvider> provider_;
};
