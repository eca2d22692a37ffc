/*
 * Copies a settings record into a separately owned mutable one, background flag included.
 */
#include "platform/frontboard/FBSSceneSettings.h"

#include "platform/frontboard/FBSMutableSceneSettings.h"

std::shared_ptr<FBSMutableSceneSettings> FBSSceneSettings::mutableCopy() const {
    return std::make_shared<FBSMutableSceneSettings>(backgrounded_);
}
