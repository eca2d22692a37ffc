/*
 * Looks up the device tree's path afresh on each call.
 */
#include "StagedDeviceRoot.h"

#include <cstdlib>

std::filesystem::path stagedDeviceRoot() {
    const char* root = std::getenv("TUNELET_DEVICE_ROOT");
    // A variable set to nothing counts as unset.
    return root && *root ? root : TL_DEVICE_ROOT;
}
