#pragma once
// The process's scenes: one per running app, under its bundle identifier.
// Also answers SBApplication::mainScene() (installed when this library loads).
// Main thread only.
#include "platform/frontboard/FBScene.h"

#include <map>
#include <string_view>

class FBSceneManager {
  public:
    static FBSceneManager& sharedInstance();

    // Nothing for an app that is not installed or does not run.
    std::shared_ptr<FBScene> sceneWithIdentifier(std::string_view bundleIdentifier);

  private:
    FBSceneManager();
    std::map<std::string, std::shared_ptr<FBScene>, std::less<>> scenes_;
};
