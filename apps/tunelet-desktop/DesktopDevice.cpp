/*
 * Locates the tree shipped with the program and copies its Library over the one in the user's
 * device folder, reporting failures on stderr.
 */
#include "apps/tunelet-desktop/DesktopDevice.h"

#include "platform/base/DeviceRoot.h"
#include "platform/base/UserDevice.h"

#include <iostream>
#include <system_error>

namespace fs = std::filesystem;

namespace desk {

fs::path DesktopDevice::pristineTree() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // A program at /opt/x/bin/tunelet-desktop looks in /opt/x/share/tunelet12/device, and the
        // tree counts only if it holds a Library folder.
        fs::path installed = self.parent_path().parent_path() / "share" / "tunelet12" / "device";
        if (fs::is_directory(installed / "Library", ec))
            return installed;
    }
    return base::DeviceRoot::path();
}

std::optional<fs::path> DesktopDevice::prepare(const fs::path& pristine) {
    auto device = base::UserDevice::desktopFolder();
    if (!device) {
        std::cerr << "tunelet-desktop: no user folder for the settings (HOME is not set)\n";
        return std::nullopt;
    }
    std::error_code ec;
    fs::create_directories(*device / "var" / "mobile" / "Library" / "Preferences", ec);
    // Files of the same name are overwritten, but ones that exist only in the user's Library stay.
    if (!ec)
        fs::copy(pristine / "Library", *device / "Library",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    if (ec) {
        std::cerr << "tunelet-desktop: cannot prepare " << device->string() << ": " << ec.message() << "\n";
        return std::nullopt;
    }
    return device;
}

} // namespace desk
