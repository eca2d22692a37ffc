#pragma once
// A record of a scene's settings: whether it runs in the background.
// Values; main thread only.
#include <memory>

class FBSMutableSceneSettings;

class FBSSceneSettings {
  public:
    explicit FBSSceneSettings(bool backgrounded = false) : backgrounded_(backgrounded) {}
    virtual ~FBSSceneSettings() = default;

    bool isBackgrounded() const { return backgrounded_; }
    std::shared_ptr<FBSMutableSceneSettings> mutableCopy() const;

  protected:
    bool backgrounded_;
};
