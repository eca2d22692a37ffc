/*
 * Locates the device's folders and builds a device tree from the installed software. folder() and
 * desktopFolder() go by the environment alone, while installedTree() looks beside the running
 * executable before falling back to the build's tree. prepare() has copyStagedTree() fill a
 * neighbouring folder and then renames that into place, whereas useDesktopDevice() copies nothing
 * and only sets the two paths of DeviceRoot. The class keeps no state, and a reported failure
 * comes back as false or an empty optional with its reason in `error`.
 */
#include "platform/base/UserDevice.h"

#include "platform/base/DeviceRoot.h"

#include <unistd.h>

#include <cstdlib>

namespace base {

namespace fs = std::filesystem;

namespace {

// What a phone's first run has not written yet: the settings and the log.
const char* const kLeftBehind[] = {"var/mobile/Library/Preferences", "var/log"};

// Returns false so that a caller can store the reason and leave in one statement; `error` may be
// null.
bool fail(std::string* error, const std::string& why) {
    if (error)
        *error = why;
    return false;
}

} // namespace

std::optional<fs::path> UserDevice::folder() {
    // A relative XDG_STATE_HOME is ignored, as XDG says.
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/')
        return fs::path(state) / "tunelet12" / "device";
    if (const char* home = std::getenv("HOME"); home && *home == '/')
        return fs::path(home) / ".local" / "state" / "tunelet12" / "device";
    return std::nullopt;
}

std::optional<fs::path> UserDevice::desktopFolder() {
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
        return fs::path(config) / "tunelet12";
    if (const char* home = std::getenv("HOME"); home && *home == '/')
        return fs::path(home) / ".config" / "tunelet12";
    return std::nullopt;
}

fs::path UserDevice::installedTree() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // Two levels up from the executable: /opt/t/bin/app gives /opt/t as the base. Without a
        // Library folder inside, the candidate is passed over.
        fs::path installed = self.parent_path().parent_path() / TL_INSTALLED_DEVICE_ROOT;
        if (fs::is_directory(installed / "Library", ec))
            return installed;
    }
    return TL_DEFAULT_DEVICE_ROOT;
}

bool UserDevice::useDesktopDevice(std::string* error) {
    auto folder = desktopFolder();
    if (!folder)
        return fail(error, "no folder for the settings (neither XDG_CONFIG_HOME nor HOME is set)");
    DeviceRoot::setPath(*folder);
    DeviceRoot::setSystemPath(installedTree());
    return true;
}

bool UserDevice::copyStagedTree(const fs::path& to, bool firstRun, std::string* error) {
    const fs::path staged = installedTree();
    std::error_code ec;
    fs::create_directories(to.parent_path(), ec);
    // create_directory() also returns false, with no error set, when the folder already exists, so
    // a copy is never mixed into an older tree.
    if (!fs::create_directory(to, ec))
        return fail(error, "cannot make " + to.string() + (ec ? ": " + ec.message() : ": it exists"));
    fs::copy(staged, to, fs::copy_options::recursive, ec);
    if (ec)
        return fail(error, "cannot copy the staged device tree " + staged.string() + " to " + to.string() +
                               ": " + ec.message());
    // Has to come before the first-run copy, or whatever that puts in these folders would be
    // deleted too.
    for (const char* part : kLeftBehind)
        fs::remove_all(to / part, ec);
    if (firstRun) {
        // Installed beside the installed tree, else the build's.
        const fs::path firstRunTree = staged == fs::path(TL_DEFAULT_DEVICE_ROOT)
                                          ? fs::path(TL_FIRST_RUN_ROOT)
                                          : staged.parent_path() / "device-first-run";
        fs::copy(firstRunTree, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
        if (ec)
            return fail(error, "cannot lay the first-run settings over " + to.string() + ": " + ec.message());
    }
    return true;
}

std::optional<fs::path> UserDevice::prepare(bool fresh, std::string* error) {
    auto device = folder();
    if (!device) {
        fail(error, "no state folder for a device of your own (neither XDG_STATE_HOME nor HOME is set)");
        return std::nullopt;
    }
    std::error_code ec;
    if (fresh)
        fs::remove_all(*device, ec);
    if (fs::is_directory(*device))
        return device;
    // Made aside and renamed into place, so an interrupted copy never passes for a device.
    fs::path aside = device->string() + ".new-" + std::to_string(getpid());
    // The process id keeps two processes' copies apart. A leftover under the same name is cleared
    // first, as copyStagedTree() refuses an existing folder.
    fs::remove_all(aside, ec);
    if (!copyStagedTree(aside, true, error)) {
        fs::remove_all(aside, ec);
        return std::nullopt;
    }
    fs::rename(aside, *device, ec);
    // The rename fails when another process has meanwhile put its own filled device there; that
    // one is then used and this copy dropped.
    if (ec) {
        fs::remove_all(aside, ec);
        if (!fs::is_directory(*device)) {
            fail(error, "cannot put the new device in place at " + device->string());
            return std::nullopt;
        }
    }
    return device;
}

} // namespace base
