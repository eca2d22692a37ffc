#pragma once
// What changed between two scene settings records. Absent records count as
// default settings.
#include "platform/frontboard/FBSSceneSettings.h"

class FBSSceneSettingsDiff {
  public:
    static std::shared_ptr<FBSSceneSettingsDiff>
    diffFromSettings(const std::shared_ptr<FBSSceneSettings>& from,
                     const std::shared_ptr<FBSSceneSettings>& toSettings);
    bool isEmpty() const { return !backgroundedChanged_; }
    bool backgroundedChanged() const { return backgroundedChanged_; }

  private:
    bool backgroundedChanged_ = false;
};
