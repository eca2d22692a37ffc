/*
 * Maps phone paths to host paths and refuses, with a log line, those that would lead out of their
 * tree. resolve() chooses the tree, systemPath() for paths under /Library and path() for the rest,
 * then walks the parts one by one from there. The two overrides are shared by the whole process
 * under rootMutex; without a system override, /Library comes from the device root too.
 */
#include "platform/base/DeviceRoot.h"

#include "platform/base/SystemLog.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <vector>

namespace base {

namespace fs = std::filesystem;

namespace {
// As the kernel's limit on links followed in one lookup.
constexpr int kMaxLinks = 40;
std::mutex rootMutex;
fs::path& overridePath() {
    static fs::path path;
    return path;
}
fs::path& systemOverride() {
    static fs::path path;
    return path;
}

std::optional<fs::path> refuse(std::string_view phonePath, const char* why) {
    log("DeviceRoot: refused path " + std::string(phonePath) + ": " + why);
    return std::nullopt;
}

// Compares whole components, so /data/root2 is not inside /data/root although its text begins the
// same. The root itself counts as inside.
bool isInside(const fs::path& path, const fs::path& root) {
    auto [r, p] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    return r == root.end();
}
} // namespace

fs::path DeviceRoot::path() {
    {
        std::lock_guard lock(rootMutex);
        if (!overridePath().empty())
            return overridePath();
    }
    if (const char* env = std::getenv("TUNELET_DEVICE_ROOT"); env && *env)
        return env;
    return TL_DEFAULT_DEVICE_ROOT;
}

void DeviceRoot::setPath(const fs::path& root) {
    // Setting an empty path removes the override, and path() falls back to the environment or the
    // default.
    std::lock_guard lock(rootMutex);
    overridePath() = root;
}

fs::path DeviceRoot::systemPath() {
    {
        std::lock_guard lock(rootMutex);
        if (!systemOverride().empty())
            return systemOverride();
    }
    // Called after the lock is released, because path() takes rootMutex itself and the mutex is
    // not recursive.
    return path();
}

void DeviceRoot::setSystemPath(const fs::path& tree) {
    std::lock_guard lock(rootMutex);
    systemOverride() = tree;
}

std::optional<fs::path> DeviceRoot::resolve(std::string_view phonePath) {
    if (phonePath.empty() || phonePath.front() != '/')
        return refuse(phonePath, "not an absolute path");
    // System calls end a name at the first NUL, so the file opened could differ from the path
    // checked here.
    if (phonePath.find('\0') != std::string_view::npos)
        return refuse(phonePath, "contains NUL");

    std::deque<fs::path> pending;
    for (auto& part : fs::path(phonePath).relative_path()) {
        if (part == "..")
            return refuse(phonePath, "names a parent folder");
        if (part.empty() || part == ".")
            continue;
        pending.push_back(part);
    }

    std::error_code ec;
    const bool system = !pending.empty() && pending.front() == "Library";
    fs::path root = fs::weakly_canonical(system ? systemPath() : path(), ec);
    if (ec)
        return refuse(phonePath, "device root unreadable");
    if (!root.has_filename())
        root = root.parent_path(); // "/root/" -> "/root"

    // Walk component by component, following symbolic links by hand: a link
    // inside the tree may point anywhere (also to something that does not exist
    // yet, which a later create would make outside the root).
    fs::path current = root;
    int links = 0;
    while (!pending.empty()) {
        fs::path part = std::move(pending.front());
        pending.pop_front();
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            current = current.parent_path();
        } else {
            fs::path next = current / part;
            auto status = fs::symlink_status(next, ec);
            if (fs::is_symlink(status)) {
                // Ends link cycles: 40 links are followed and the 41st is refused.
                if (++links > kMaxLinks)
                    return refuse(phonePath, "too many symbolic links");
                fs::path target = fs::read_symlink(next, ec);
                if (ec)
                    return refuse(phonePath, "unreadable symbolic link");
                if (target.is_absolute())
                    current = "/";
                fs::path relative = target.relative_path();
                std::vector<fs::path> parts(relative.begin(), relative.end());
                // The target's parts go before what is left. For /a/b/c with b linking to ../x,
                // current is root/a and pending becomes "..", "x", "c", which ends at root/x/c.
                pending.insert(pending.begin(), parts.begin(), parts.end());
            } else {
                // A part that does not exist is also taken as it stands, so files yet to be
                // created resolve.
                current = std::move(next);
            }
        }
        // Checked after each step, so a path that leaves the root even for a moment is refused.
        if (!isInside(current, root))
            return refuse(phonePath, "leads outside the device root");
    }
    return current;
}

} // namespace base
