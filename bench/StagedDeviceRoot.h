#pragma once
// The device tree the build staged (or the one TUNELET_DEVICE_ROOT names), which benchmarks copy
// into a temporary device of their own. Not base::DeviceRoot::path(): once a temporary device
// root exists, that names the temporary one.
#include <filesystem>

std::filesystem::path stagedDeviceRoot();
