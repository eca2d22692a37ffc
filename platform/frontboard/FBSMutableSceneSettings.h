#pragma once
// Scene settings that can be changed; a change reaches the app only when the
// scene's client is told of it (FBSceneClient).
#include "platform/frontboard/FBSSceneSettings.h"

class FBSMutableSceneSettings : public FBSSceneSettings {
  public:
    using FBSSceneSettings::FBSSceneSettings;
    void setBackgrounded(bool backgrounded) { backgrounded_ = backgrounded; }
};
