/*
 * Turns starting with the desktop session on or off by writing or deleting one file. set() asks
 * path() where the entry lives, and when turning on it fills a temporary file beside it with
 * text() and renames that into place. No state is kept between calls: the file's presence is the
 * setting, and each outcome is reported as a line in `said`.
 */
#include "apps/tunelet-desktop/AutostartEntry.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace desk {

namespace fs = std::filesystem;

namespace {

// Exec's quoting: a path of plain characters as it is, else in double quotes with ", `, $
// and \ escaped by a backslash; then, as in any string value of the file, each backslash
// doubled; a % is written %%.
std::string execArgument(const std::string& path) {
    const bool plain = path.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                              "0123456789/._+-") == std::string::npos;
    std::string quoted = plain ? "" : "\"";
    for (char c : path) {
        if (!plain && (c == '"' || c == '`' || c == '$' || c == '\\'))
            quoted += '\\';
        quoted += c;
    }
    if (!plain)
        quoted += '"';
    // The second pass works on the finished result of the first, so the escaping backslashes are
    // doubled too: /opt/a$b is first "/opt/a\$b" and then "/opt/a\\$b".
    std::string written;
    for (char c : quoted) {
        if (c == '\\')
            written += "\\\\";
        else if (c == '%')
            written += "%%";
        else
            written += c;
    }
    return written;
}

} // namespace

std::optional<fs::path> AutostartEntry::path() {
    // A relative or empty XDG_CONFIG_HOME counts as unset, and HOME is tried next.
    fs::path config;
    if (const char* value = std::getenv("XDG_CONFIG_HOME"); value && *value == '/')
        config = value;
    else if (const char* home = std::getenv("HOME"); home && *home == '/')
        config = fs::path(home) / ".config";
    else
        return std::nullopt;
    return config / "autostart" / "com.vantor.Tunelet12.desktop";
}

std::string AutostartEntry::text(const fs::path& program) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Tunelet12\n"
           "Comment=The song now playing in a small square over the desktop\n"
           "Exec=" +
           execArgument(program.string()) +
           "\n"
           "Icon=com.vantor.Tunelet12\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool AutostartEntry::set(bool on, const fs::path& program, std::string* said) {
    auto entry = path();
    if (!entry) {
        *said = "no folder for the autostart entry (neither XDG_CONFIG_HOME nor HOME is set)";
        return false;
    }
    std::error_code ec;
    if (!on) {
        // Removing an entry that is not there returns false without an error, so turning it off
        // twice succeeds.
        if (!fs::remove(*entry, ec) && ec) {
            *said = "cannot remove " + entry->string() + ": " + ec.message();
            return false;
        }
        *said = "it no longer starts with your session (" + entry->string() + " is gone)";
        return true;
    }
    fs::create_directories(entry->parent_path(), ec);
    // Written aside and renamed over, so a session starting meanwhile never reads half an entry.
    const fs::path aside = entry->string() + ".new-" + std::to_string(getpid());
    {
        // The inner block closes the file before the rename; the process id in its name keeps two
        // runs from writing into each other's.
        std::ofstream out(aside, std::ios::trunc);
        out << text(program);
        if (!out.flush()) {
            fs::remove(aside, ec);
            *said = "cannot write " + aside.string();
            return false;
        }
    }
    // Both names are in one folder, so this replaces an older entry in a single step; if it fails,
    // that entry is still whole.
    fs::rename(aside, *entry, ec);
    if (ec) {
        fs::remove(aside, ec);
        *said = "cannot put " + entry->string() + " in place";
        return false;
    }
    *said = "it starts with your session: " + entry->string();
    return true;
}

} // namespace desk
