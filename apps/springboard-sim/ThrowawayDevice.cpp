/*
 * Makes a temporary folder, copies the staged device into it and deletes it all with the object.
 */
#include "apps/springboard-sim/ThrowawayDevice.h"

#include "platform/base/UserDevice.h"

#include <cstdlib>

namespace sim {

std::unique_ptr<ThrowawayDevice> ThrowawayDevice::make(bool firstRun, std::string* error) {
    std::string pattern = (std::filesystem::temp_directory_path() / "springboard-sim-XXXXXX").string();
    // Replaces the X's in place, so pattern then holds the real folder's path.
    if (!mkdtemp(pattern.data())) {
        if (error)
            *error = "cannot make a temporary folder for the device";
        return nullptr;
    }
    // Owned before the copy starts, so a failed copy removes the folder too.
    std::unique_ptr<ThrowawayDevice> device(new ThrowawayDevice(pattern));
    if (!base::UserDevice::copyStagedTree(device->root(), firstRun, error))
        return nullptr;
    return device;
}

ThrowawayDevice::~ThrowawayDevice() {
    if (folder_.empty())
        return;
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
}

} // namespace sim
