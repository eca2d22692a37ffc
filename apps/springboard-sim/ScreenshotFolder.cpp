/*
 * Finds a folder for screenshots by reading the pictures entry of the user-dirs.dirs file and
 * using it if that folder exists. Every other outcome falls through to the parent of the
 * base::UserDevice folder, and to nothing when there is none. Text parsing is kept apart from the
 * environment and disk access, so picturesIn() works on any text and home path.
 */
#include "apps/springboard-sim/ScreenshotFolder.h"

#include "platform/base/RegularFile.h"
#include "platform/base/SystemLog.h"
#include "platform/base/UserDevice.h"

#include <cstdlib>
#include <sstream>

namespace sim {

namespace fs = std::filesystem;

namespace {

// A user-dirs file is a handful of lines; anything larger is not one.
constexpr size_t kMaxUserDirsBytes = 64 * 1024;

// A relative or empty value counts as unset, so callers can build on the result as an absolute
// path.
std::optional<std::string> absoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    if (value && *value == '/')
        return std::string(value);
    return std::nullopt;
}

// The quoted value of one `NAME="value"` line, unescaped; nothing when malformed.
std::optional<std::string> quotedValue(const std::string& rest) {
    if (rest.size() < 2 || rest.front() != '"')
        return std::nullopt;
    std::string value;
    for (size_t i = 1; i < rest.size(); ++i) {
        char c = rest[i];
        // A backslash makes the next character literal, so an escaped quote does not end the
        // value.
        if (c == '\\' && i + 1 < rest.size()) {
            value += rest[++i];
        } else if (c == '"') {
            return rest.find_first_not_of(" \t", i + 1) == std::string::npos ? std::optional(value)
                                                                             : std::nullopt;
        } else {
            value += c;
        }
    }
    return std::nullopt;
}

} // namespace

// The last usable line wins; a malformed or relative one is skipped and leaves an earlier result
// in place.
std::optional<fs::path> ScreenshotFolder::picturesIn(const std::string& userDirs, const fs::path& home) {
    static const std::string kKey = "XDG_PICTURES_DIR=";
    std::optional<fs::path> pictures;
    std::istringstream lines(userDirs);
    for (std::string line; std::getline(lines, line);) {
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, kKey.size(), kKey) != 0)
            continue;
        auto value = quotedValue(line.substr(start + kKey.size()));
        if (!value)
            continue;
        // "$HOME" must stand alone or be followed by a slash, so "$HOMEwork" is not expanded.
        // relative_path() drops that slash, because joining an absolute path would replace `home`
        // altogether.
        if (value->rfind("$HOME", 0) == 0 && (value->size() == 5 || (*value)[5] == '/'))
            pictures = home / fs::path(value->substr(5)).relative_path();
        else if (value->front() == '/')
            pictures = fs::path(*value);
        else
            continue;
        // Normalizing keeps a trailing slash, seen as an empty file name. Removing it turns
        // "/home/u/" into "/home/u", which the comparison with `home` below relies on.
        pictures = pictures->lexically_normal();
        if (pictures->has_relative_path() && pictures->filename().empty())
            pictures = pictures->parent_path();
    }
    // In user-dirs files, a folder set to the home folder itself means there is no such folder.
    if (pictures && *pictures == home.lexically_normal())
        return std::nullopt;
    return pictures;
}

std::optional<fs::path> ScreenshotFolder::choose() {
    if (auto home = absoluteVariable("HOME")) {
        fs::path file = absoluteVariable("XDG_CONFIG_HOME").value_or(*home + "/.config");
        file /= "user-dirs.dirs";
        auto text = base::RegularFile::read(file, kMaxUserDirsBytes);
        if (auto* error = std::get_if<base::RegularFile::Error>(&text)) {
            // A missing file is ordinary and passes silently; other read failures are logged.
            if (error->failure != base::RegularFile::Failure::Missing)
                base::log("springboard-sim: " + error->message + "; screenshots go to the state folder");
        } else if (auto pictures = picturesIn(std::get<std::string>(text), *home)) {
            std::error_code ec;
            if (fs::is_directory(*pictures, ec))
                return pictures;
        }
    }
    if (auto device = base::UserDevice::folder())
        return device->parent_path();
    return std::nullopt;
}

} // namespace sim
