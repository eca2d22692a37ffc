#pragma once
// A program of the desktop as its desktop entry (id.desktop in the XDG data
// folders' applications/) describes it: its name and the command that starts
// it. Only what starting and listing the program needs is read: the
// [Desktop Entry] group's Type, Name, Exec, Hidden, Categories and MimeType.
//
// Files are outside input: only regular files of at most kMaxFileSize bytes
// are read (a FIFO, a device or a larger file is declined with one log line),
// and the command is split into arguments by the entry's own quoting rules and
// started directly, never through a shell.
//
// find() and defaultFor() read files: call them where that may take a moment
// (the global queue); launch() may be called from any thread.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace desktop {

class DesktopEntry {
  public:
    static constexpr std::size_t kMaxFileSize = 64 * 1024;
    static constexpr std::size_t kMaxArguments = 256;
    // Files looked at in one applications/ folder when listing.
    static constexpr std::size_t kMaxListedFiles = 4096;

    // The entry whose id is `id` ("org.gnome.Rhythmbox3"), from $XDG_DATA_HOME then
    // $XDG_DATA_DIRS; nothing when none is found, it is hidden or not an application.
    static std::optional<DesktopEntry> find(std::string_view id);
    // The desktop's default application for `mimeType` ("audio/mpeg"), as the mimeapps.list
    // files of $XDG_CONFIG_HOME, $XDG_CONFIG_DIRS and the data folders name it.
    static std::optional<DesktopEntry> defaultFor(std::string_view mimeType);
    // Every entry of a program that plays audio (category Audio, or an audio/ type it
    // opens), the first of each id; sorted by name.
    static std::vector<DesktopEntry> audioPlayers();
    // The entry in `text`; nothing when it is not an application entry with a usable Exec.
    static std::optional<DesktopEntry> parse(std::string_view text, std::string id = {});

    const std::string& id() const { return id_; }
    const std::string& name() const { return name_; }
    // The program and its arguments, field codes removed (no files are passed).
    const std::vector<std::string>& arguments() const { return arguments_; }
    bool playsAudio() const { return playsAudio_; }

    // Starts the program in a session of its own, detached from this process; false (logged)
    // when it could not be started.
    bool launch() const;

    // Exec's value split into arguments, field codes removed; nothing when the quoting is
    // broken, the value is empty or has more than kMaxArguments arguments.
    static std::optional<std::vector<std::string>> splitExec(std::string_view exec, const std::string& name);

  private:
    std::string id_;
    std::string name_;
    std::vector<std::string> arguments_;
    bool playsAudio_ = false;
};

} // namespace desktop
