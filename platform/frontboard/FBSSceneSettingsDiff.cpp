/*
 * Compares two records by their effective background flag, so a null record against a foreground
 * one gives an empty diff.
 */
#include "platform/frontboard/FBSSceneSettingsDiff.h"

std::shared_ptr<FBSSceneSettingsDiff>
FBSSceneSettingsDiff::diffFromSettings(const std::shared_ptr<FBSSceneSettings>& from,
                                       const std::shared_ptr<FBSSceneSettings>& toSettings) {
    auto diff = std::make_shared<FBSSceneSettingsDiff>();
    diff->backgroundedChanged_ =
        (from && from->isBackgrounded()) != (toSettings && toSettings->isBackgrounded());
    return diff;
}
