#pragma once
// Every test binary runs on a copy of the build's staged device tree, made in a
// temporary folder before main and removed when the process ends, and named by
// TUNELET_DEVICE_ROOT for the process and the programs it starts: whatever a
// test writes (settings, the system log) lands there, and the staged tree stays
// as built. Tests that set a device root of their own come back to this one
// with base::DeviceRoot::setPath({}).
#include <filesystem>

namespace testsupport {

// This process's copy.
const std::filesystem::path& stagedDeviceCopy();

} // namespace testsupport
