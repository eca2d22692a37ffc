/*
 * Finds programs through XDG desktop entries and starts them. Every lookup walks the same ordered
 * folder list, reads a file with a size limit and passes its text to parse(), which picks out the
 * keys and has splitExec() turn the command line into arguments. defaultFor() first gets ids from
 * the association lists and resolves them with find(); audioPlayers() lists whole folders instead.
 * launch() then runs the arguments stored by parse() directly, with no shell between. Files are
 * read anew at each lookup, as nothing is cached.
 */
#include "platform/desktop/DesktopEntry.h"

#include "platform/base/RegularFile.h"
#include "platform/base/SystemLog.h"
#include "platform/base/Whitespace.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>

namespace fs = std::filesystem;

namespace desktop {

namespace {

// A missing file is normal while folders are searched and stays silent; other failures are logged,
// and the caller sees both as no file.
std::optional<std::string> readSmallFile(const std::filesystem::path& path) {
    auto read = base::RegularFile::read(path, DesktopEntry::kMaxFileSize);
    if (auto* error = std::get_if<base::RegularFile::Error>(&read)) {
        if (error->failure != base::RegularFile::Failure::Missing)
            base::log("desktop: " + error->message + "; ignored");
        return std::nullopt;
    }
    return std::get<std::string>(std::move(read));
}

// Gives the folders in order of precedence, the user's own first, and callers rely on that order.
// An unset or relative home variable falls back to the default under HOME, an unset or empty list
// variable to `listDefault`. Relative and empty list items are dropped: "/a::b:/c" adds /a and /c.
std::vector<std::filesystem::path> folders(const char* homeVariable, const char* homeDefault,
                                           const char* listVariable, const char* listDefault) {
    std::vector<std::filesystem::path> list;
    const char* home = std::getenv(homeVariable);
    if (home && *home == '/')
        list.emplace_back(home);
    else if (const char* user = std::getenv("HOME"); user && *user)
        list.push_back(std::filesystem::path(user) / homeDefault);
    const char* dirs = std::getenv(listVariable);
    std::string_view all = dirs && *dirs ? dirs : listDefault;
    while (!all.empty()) {
        std::size_t colon = all.find(':');
        std::string_view one = all.substr(0, colon);
        if (!one.empty() && one.front() == '/')
            list.emplace_back(std::string(one));
        all = colon == std::string_view::npos ? std::string_view{} : all.substr(colon + 1);
    }
    return list;
}

std::vector<std::filesystem::path> dataFolders() {
    return folders("XDG_DATA_HOME", ".local/share", "XDG_DATA_DIRS", "/usr/local/share:/usr/share");
}

// The keys of `group` in `text` (later duplicates ignored, localised keys skipped).
std::vector<std::pair<std::string, std::string>> groupEntries(std::string_view text, std::string_view group) {
    std::vector<std::pair<std::string, std::string>> entries;
    bool inside = false;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string line(base::trimWhitespace(text.substr(0, end)));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.empty() || line.front() == '#')
            continue;
        if (line.front() == '[') {
            // Every header line switches the state again, so keys of groups that follow the wanted
            // one are not picked up.
            inside = line == "[" + std::string(group) + "]";
            continue;
        }
        std::size_t equals = line.find('=');
        if (!inside || equals == std::string::npos)
            continue;
        std::string key(base::trimWhitespace(std::string_view(line).substr(0, equals)));
        if (key.find('[') == std::string::npos)
            entries.emplace_back(
                key, std::string(base::trimWhitespace(std::string_view(line).substr(equals + 1))));
    }
    return entries;
}

// Takes the first match; this is what makes later duplicates in the entries harmless.
std::optional<std::string> value(const std::vector<std::pair<std::string, std::string>>& entries,
                                 std::string_view key) {
    for (const auto& [k, v] : entries)
        if (k == key)
            return v;
    return std::nullopt;
}

// The string escapes of a value: \s \n \t \r \\ (others are kept for Exec's own quoting).
std::string unescapeValue(std::string_view raw) {
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // A backslash at the very end has nothing to escape and is copied as it is.
        if (raw[i] != '\\' || i + 1 == raw.size()) {
            out += raw[i];
            continue;
        }
        char next = raw[++i];
        switch (next) {
        case 's':
            out += ' ';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case '\\':
            out += '\\';
            break;
        default:
            out += '\\';
            out += next;
            break;
        }
    }
    return out;
}

} // namespace

// Splits on blanks outside double quotes; `name` replaces %c. `inWord` is kept apart from the
// word's text so that "" yields an empty argument, while a lone %U yields none: player "" %U
// becomes two words, player and an empty one. Nothing comes back for an unclosed quote, an empty
// program name or too many words.
std::optional<std::vector<std::string>> DesktopEntry::splitExec(std::string_view exec,
                                                                const std::string& name) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    auto finish = [&] {
        if (inWord)
            words.push_back(word);
        word.clear();
        inWord = false;
    };
    for (std::size_t i = 0; i < exec.size(); ++i) {
        char c = exec[i];
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c == '\\' && i + 1 < exec.size() && std::strchr("\"`$\\", exec[i + 1])) {
                // Inside quotes a backslash escapes only these four characters; before any other
                // it stays in the word.
                word += exec[++i];
            } else {
                word += c;
            }
            continue;
        }
        if (c == ' ' || c == '\t') {
            finish();
        } else if (c == '"') {
            quoted = true;
            inWord = true;
        } else if (c == '%' && i + 1 < exec.size()) {
            char code = exec[++i];
            if (code == '%') {
                word += '%';
                inWord = true;
            } else if (code == 'c') {
                // Goes straight into the current word, so blanks or quotes in the name neither
                // split it nor open a quote.
                word += name;
                inWord = true;
            }
            // %f %F %u %U (no files are passed), %i, %k and the deprecated codes stand for nothing.
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quoted)
        return std::nullopt;
    finish();
    if (words.empty() || words.size() > kMaxArguments || words.front().empty())
        return std::nullopt;
    return words;
}

// Needs Type=Application and an Exec line, and refuses Hidden=true. An entry without a Name is
// named by its id.
std::optional<DesktopEntry> DesktopEntry::parse(std::string_view text, std::string id) {
    auto entries = groupEntries(text, "Desktop Entry");
    auto exec = value(entries, "Exec");
    if (value(entries, "Type") != "Application" || value(entries, "Hidden") == "true" || !exec)
        return std::nullopt;
    DesktopEntry entry;
    entry.id_ = std::move(id);
    entry.name_ = unescapeValue(value(entries, "Name").value_or(entry.id_));
    // The two layers of escapes must come off in this order: four backslashes inside a quoted
    // argument become two through unescapeValue() and one through splitExec().
    auto arguments = splitExec(unescapeValue(*exec), entry.name_);
    if (!arguments)
        return std::nullopt;
    entry.arguments_ = std::move(*arguments);
    // Lists separated by ';': a whole item "Audio", or any type under audio/.
    const std::string categories = ";" + value(entries, "Categories").value_or("") + ";";
    const std::string types = ";" + value(entries, "MimeType").value_or("");
    // With the added semicolons an item matches only as a whole: "AudioVideo;Player" does not
    // count as Audio, "AudioVideo;Audio" does. Types need no closing semicolon, as only the start
    // of an item is compared.
    entry.playsAudio_ =
        categories.find(";Audio;") != std::string::npos || types.find(";audio/") != std::string::npos;
    return entry;
}

std::optional<DesktopEntry> DesktopEntry::find(std::string_view id) {
    // An id names a file in applications/: no folders, nothing hidden.
    if (id.empty() || id.find('/') != std::string_view::npos || id.front() == '.')
        return std::nullopt;
    // Ids come with the suffix from association lists and without it from other callers. Both give
    // the same entry id: "player.desktop" loses its last 8 characters and becomes "player".
    std::string file = std::string(id);
    if (!file.ends_with(".desktop"))
        file += ".desktop";
    for (const auto& folder : dataFolders()) {
        auto text = readSmallFile(folder / "applications" / file);
        if (!text)
            continue;
        // The first file found decides, as for every XDG lookup: a hidden one hides the rest.
        return parse(*text, file.substr(0, file.size() - 8));
    }
    return std::nullopt;
}

std::vector<DesktopEntry> DesktopEntry::audioPlayers() {
    std::vector<DesktopEntry> players;
    std::set<std::string> seen;
    for (const auto& folder : dataFolders()) {
        std::error_code ec;
        std::size_t looked = 0;
        // A folder that does not exist sets `ec`, which skips it and goes on to the next one.
        for (fs::directory_iterator it(folder / "applications", ec), end; !ec && it != end;
             it.increment(ec)) {
            // Counts everything in the folder, not just desktop entries, and starts again from
            // zero for each folder.
            if (++looked > kMaxListedFiles) {
                base::log("desktop: more than 4096 files in " + (folder / "applications").string() +
                          "; the rest are not listed");
                break;
            }
            const std::string file = it->path().filename().string();
            if (!file.ends_with(".desktop"))
                continue;
            const std::string id = file.substr(0, file.size() - 8);
            // The first folder's file decides, also when it is not a player.
            if (!seen.insert(id).second)
                continue;
            auto text = readSmallFile(it->path());
            auto entry = text ? parse(*text, id) : std::nullopt;
            if (entry && entry->playsAudio())
                players.push_back(std::move(*entry));
        }
    }
    std::sort(players.begin(), players.end(),
              [](const auto& a, const auto& b) { return a.name() < b.name(); });
    return players;
}

// Configuration lists come before those in the data folders, and within a list the ids are tried
// from left to right. An id whose entry is absent or refused is passed over: with
// "gone.desktop;player.desktop" the second is taken if the first has no file. Only when a list
// yields no entry is the next one read.
std::optional<DesktopEntry> DesktopEntry::defaultFor(std::string_view mimeType) {
    std::vector<std::filesystem::path> lists;
    for (const auto& folder : folders("XDG_CONFIG_HOME", ".config", "XDG_CONFIG_DIRS", "/etc/xdg"))
        lists.push_back(folder / "mimeapps.list");
    for (const auto& folder : dataFolders()) {
        lists.push_back(folder / "applications" / "mimeapps.list");
        lists.push_back(folder / "applications" / "defaults.list");
    }
    for (const auto& list : lists) {
        auto text = readSmallFile(list);
        if (!text)
            continue;
        auto ids = value(groupEntries(*text, "Default Applications"), mimeType);
        std::string_view rest = ids ? std::string_view(*ids) : std::string_view{};
        while (!rest.empty()) {
            std::size_t semicolon = rest.find(';');
            std::string one(base::trimWhitespace(rest.substr(0, semicolon)));
            rest = semicolon == std::string_view::npos ? std::string_view{} : rest.substr(semicolon + 1);
            if (auto entry = find(one))
                return entry;
        }
    }
    return std::nullopt;
}

// Blocks the caller until the exec has succeeded or failed, but does not wait for the program
// itself. `argv` points into `arguments_`, which parse() fills with at least a program name.
bool DesktopEntry::launch() const {
    std::vector<char*> argv;
    for (const std::string& argument : arguments_)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // The exec error comes back through a pipe that closes on a good exec.
    int errors[2];
    if (pipe2(errors, O_CLOEXEC) != 0)
        return false;
    pid_t middle = fork();
    if (middle == 0) {
        // The middle process leaves at once, so the program is nobody's child here and
        // needs no reaping; it runs in a session of its own.
        setsid();
        if (fork() == 0) {
            execvp(argv[0], argv.data());
            int error = errno;
            (void)!write(errors[1], &error, sizeof error);
            // _exit() leaves out the exit handlers and stdio buffers inherited from the parent,
            // which would otherwise run or be written a second time.
            _exit(127);
        }
        _exit(0);
    }
    // The parent must give up its own write end first, or the read below would never see the end
    // of the pipe after a good exec.
    close(errors[1]);
    int error = 0;
    bool started = middle > 0;
    if (started) {
        // Reaps the middle process, which exits right after its fork, so this wait is short.
        waitpid(middle, nullptr, 0);
        // A whole int is the errno of a failed exec; a pipe that closes without one counts as
        // started.
        started = read(errors[0], &error, sizeof error) != sizeof error;
    }
    close(errors[0]);
    if (!started)
        base::log("desktop: cannot start " + name_ + " (" + arguments_.front() +
                  "): " + std::strerror(middle > 0 ? error : errno));
    return started;
}

} // namespace desktop
