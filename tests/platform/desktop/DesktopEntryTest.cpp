// Desktop entries as outside input: what is read, how the command is split,
// which files are declined, and that a program really starts.
#include "platform/desktop/DesktopEntry.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace {

using desktop::DesktopEntry;
namespace fs = std::filesystem;

using Words = std::vector<std::string>;

// The function takes the Exec line and the entry's display name. Of the field codes tried, only %c
// yields a word, which is that name, and %% yields a percent sign; the others vanish without
// leaving empty arguments.
TEST(DesktopEntry, ExecIsSplitByItsOwnQuotingAndFieldCodesStandForNothing) {
    struct Case {
        const char* exec;
        std::optional<Words> words;
    };
    // In the quoted cases the C++ escapes hide one level: the function sees sh -c "echo \"hi\"
    // \$HOME" and must return three words, the last with its backslashes removed and the blanks
    // inside it kept. The cases expecting nullopt are those with no usable program name or an
    // unclosed quote.
    const Case cases[] = {
        {"mpv", Words{"mpv"}},
        {"mpv --player-operation-mode=pseudo-gui -- %U",
         Words{"mpv", "--player-operation-mode=pseudo-gui", "--"}},
        {"vlc --started-from-file %F", Words{"vlc", "--started-from-file"}},
        {"\"/opt/My Player/run\" --name %c", Words{"/opt/My Player/run", "--name", "Player"}},
        {"sh -c \"echo \\\"hi\\\" \\$HOME\"", Words{"sh", "-c", "echo \"hi\" $HOME"}},
        {"app --ratio=50%%", Words{"app", "--ratio=50%"}},
        {"app %i %k %d %D %n %N %v %m %f %u", Words{"app"}},
        {"  spaced   out  ", Words{"spaced", "out"}},
        {"app; rm -rf ~", Words{"app;", "rm", "-rf", "~"}}, // no shell: these are plain arguments
        {"\"unterminated", std::nullopt},
        {"", std::nullopt},
        {"%U", std::nullopt},
        {"\"\" arg", std::nullopt}, // an empty program name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exec);
        // Optionals are compared, so a nullopt case passes only when the whole line is declined,
        // not when an empty list comes back.
        EXPECT_EQ(DesktopEntry::splitExec(c.exec, "Player"), c.words);
    }
    std::string many = "app";
    // The loop adds kMaxArguments words after the program, so the line holds kMaxArguments + 1
    // words in all. The expected answer is a refusal, not a list cut off at the limit.
    for (size_t i = 0; i < DesktopEntry::kMaxArguments; ++i)
        many += " x";
    EXPECT_FALSE(DesktopEntry::splitExec(many, "")) << "more than kMaxArguments arguments";
}

TEST(DesktopEntry, OnlyApplicationsOfTheMainGroupWithACommand) {
    // The text sets traps around the wanted values: a comment before the group, a translated name
    // ahead of the plain one, an escaped space in the name, and a second group with its own Exec
    // that must not replace the first.
    const char* player = "# a comment\n"
                         "[Desktop Entry]\n"
                         "Type=Application\n"
                         "Name[de]=Spieler\n"
                         "Name=Tone\\sPlayer\n"
                         "Exec=tone-player %U\n"
                         "[Desktop Action quiet]\n"
                         "Exec=tone-player --quiet\n";
    auto entry = DesktopEntry::parse(player, "org.example.Tone");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->id(), "org.example.Tone");
    EXPECT_EQ(entry->name(), "Tone Player");
    // %U is gone, and --quiet from the action group has not leaked in.
    EXPECT_EQ(entry->arguments(), (Words{"tone-player"}));

    // Each text has one reason to be declined: a type other than Application, Hidden=true, no
    // Exec, no main group, an Exec that cannot be split, and no content.
    for (const char* declined : {
             "[Desktop Entry]\nType=Link\nURL=https://example.org\nExec=x\n",
             "[Desktop Entry]\nType=Application\nName=Gone\nExec=gone\nHidden=true\n",
             "[Desktop Entry]\nType=Application\nName=No command\n",
             "[Desktop Action only]\nType=Application\nExec=x\n",
             "[Desktop Entry]\nType=Application\nExec=\"broken\n",
             "",
         }) {
        SCOPED_TRACE(declined);
        EXPECT_FALSE(DesktopEntry::parse(declined));
    }
}

// Gives each test its own user and system data folders and a config folder, and points the XDG
// variables at them, so that lookups do not see the entries installed on the machine.
class DesktopEntryFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time apart. An id can come round
        // again, so whatever an earlier run left under the same name is removed first.
        root_ = fs::temp_directory_path() / ("desktop-entry-test-" + std::to_string(getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "data" / "applications");
        fs::create_directories(root_ / "system" / "applications");
        fs::create_directories(root_ / "config");
        setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
        setenv("XDG_DATA_DIRS", (root_ / "system").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        // This folder is deliberately not among those created above, so lookups also meet a
        // configured path that does not exist.
        setenv("XDG_CONFIG_DIRS", (root_ / "config-dirs").c_str(), 1);
    }
    void TearDown() override { fs::remove_all(root_); }
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the next line of a test looks for it.
    void write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }
    // The text ends in a newline and still inside the main group, so a test can append further
    // keys such as Categories= directly.
    static std::string entry(const std::string& name, const std::string& exec) {
        return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec + "\n";
    }
    fs::path root_;
};

TEST_F(DesktopEntryFiles, TheUsersFolderComesFirstAndIdsNameOnlyFiles) {
    // The same file name in both folders makes one id with two candidates; the differing names
    // show which one was taken.
    write(root_ / "data/applications/tone.desktop", entry("Mine", "mine"));
    write(root_ / "system/applications/tone.desktop", entry("System", "system"));
    write(root_ / "system/applications/other.desktop", entry("Other", "other"));
    EXPECT_EQ(DesktopEntry::find("tone")->name(), "Mine");
    EXPECT_EQ(DesktopEntry::find("tone.desktop")->name(), "Mine");
    EXPECT_EQ(DesktopEntry::find("other")->name(), "Other");
    EXPECT_FALSE(DesktopEntry::find("missing"));
    // From the user's applications folder, "../applications/tone" leads back to the tone.desktop
    // written above. It must therefore be declined for its form, as the file itself exists.
    for (const char* id : {"", "../applications/tone", "applications/tone", ".hidden"})
        EXPECT_FALSE(DesktopEntry::find(id)) << id;
    // A hidden entry in the user's folder hides the system's.
    write(root_ / "data/applications/other.desktop",
          "[Desktop Entry]\nType=Application\nExec=x\nHidden=true\n");
    // The same id was found in the system folder a few lines earlier. The search has to stop at
    // the first file of that name, even a declined one, and not fall through to the next folder.
    EXPECT_FALSE(DesktopEntry::find("other"));
}

TEST_F(DesktopEntryFiles, TheAudioPlayersAreListedOnceEachByName) {
    auto with = [](const std::string& name, const std::string& line) {
        return entry(name, "x") + line + "\n";
    };
    write(root_ / "data/applications/zed.desktop", with("Zed", "Categories=AudioVideo;Audio;Player;"));
    write(root_ / "data/applications/abc.desktop", with("Abc", "MimeType=video/mp4;audio/flac;"));
    // AudioVideoEditing contains the word Audio but is not that category, so categories must be
    // compared whole. This file also covers the system's editor.desktop, which would count as a
    // player by itself.
    write(root_ / "data/applications/editor.desktop",
          with("Editor", "Categories=Utility;AudioVideoEditing;"));
    // It has a matching category but not the .desktop suffix, so only the file name keeps it out.
    write(root_ / "data/applications/notes.txt", with("Not an entry", "Categories=Audio;"));
    write(root_ / "system/applications/zed.desktop", with("Zed from the system", "Categories=Audio;"));
    write(root_ / "system/applications/editor.desktop", with("Editor as a player", "Categories=Audio;"));
    std::vector<std::string> names;
    for (const auto& player : DesktopEntry::audioPlayers())
        names.push_back(player.id() + ":" + player.name());
    // zed was written first and abc second, so the order shows sorting. A single zed with the
    // user's name shows that the system's copy was dropped.
    EXPECT_EQ(names, (Words{"abc:Abc", "zed:Zed"}));
}

// A FIFO is declined before a byte of it is read: an entry waiting in it stays
// there (a reader that opened it to read would wait for a writer, or take it).
TEST_F(DesktopEntryFiles, AFifoOrAHugeFileIsDeclinedUnread) {
    const fs::path fifo = root_ / "data/applications/fifo.desktop";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // On Linux a FIFO opened for both reading and writing does not wait for a peer. Holding it
    // open keeps the waiting bytes alive, and O_NONBLOCK makes the later read return at once, even
    // if the FIFO had been drained.
    const int held = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(held, 0);
    const std::string waiting = entry("Fifo", "fifo");
    ASSERT_EQ(::write(held, waiting.data(), waiting.size()), ssize_t(waiting.size()));
    EXPECT_FALSE(DesktopEntry::find("fifo"));
    // One byte more than was written, so the read can return the full length and would also show
    // any surplus.
    std::string left(waiting.size() + 1, '\0');
    EXPECT_EQ(::read(held, left.data(), left.size()), ssize_t(waiting.size()))
        << "bytes were taken from the FIFO";
    close(held);

    // The comment's value alone is kMaxFileSize long, so the file as a whole is over the limit. It
    // starts with a complete valid entry, which leaves the size as the reason for declining it.
    std::string huge =
        entry("Huge", "huge") + "Comment=" + std::string(DesktopEntry::kMaxFileSize, 'x') + "\n";
    write(root_ / "data/applications/huge.desktop", huge);
    EXPECT_FALSE(DesktopEntry::find("huge"));
}

TEST_F(DesktopEntryFiles, TheDefaultForATypeIsTheFirstListedEntryThatExists) {
    write(root_ / "system/applications/tone.desktop", entry("Tone", "tone"));
    // gone.desktop is never written. For audio/mpeg the list is walked past it to tone.desktop,
    // while video/mp4 has nothing left after it and audio/flac has no line at all.
    write(root_ / "config/mimeapps.list",
          "[Added Associations]\naudio/mpeg=other.desktop;\n"
          "[Default Applications]\naudio/mpeg=gone.desktop;tone.desktop;\nvideo/mp4=gone.desktop\n");
    auto found = DesktopEntry::defaultFor("audio/mpeg");
    ASSERT_TRUE(found);
    // The id comes back without the .desktop suffix that the list uses.
    EXPECT_EQ(found->id(), "tone");
    EXPECT_FALSE(DesktopEntry::defaultFor("video/mp4"));
    EXPECT_FALSE(DesktopEntry::defaultFor("audio/flac"));
}

TEST_F(DesktopEntryFiles, LaunchStartsTheProgramDetachedOrSaysItCannot) {
    // The command hands sh one argument. The shell replaces $$ with its own process id and cut
    // reads that process's stat line, so the number in this file belongs to the started program.
    const fs::path marker = root_ / "started";
    // The program writes its session id (field 6 of its stat line).
    auto started = DesktopEntry::parse(
        entry("Marker", "sh -c \"cut -d' ' -f6 /proc/$$/stat > " + marker.string() + "\""));
    ASSERT_TRUE(started);
    EXPECT_TRUE(started->launch());
    pid_t session = 0;
    // Waits up to 50 × 100 ms = 5 s. The shell creates the file before cut fills it, so an open
    // file may still be empty; the failed extraction then leaves session at 0 and the loop goes
    // on.
    for (int i = 0; i < 50 && !session; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::ifstream in(marker);
        in >> session;
    }
    ASSERT_NE(session, 0) << "the program did not run";
    // getsid(0) is the test's own session. A child started plainly would inherit it, so a
    // different number shows the detaching.
    EXPECT_NE(session, getsid(0)) << "it runs in a session of its own";

    // The entry itself is well formed and parses, as parsing does not look for the program. The
    // failure to start it has to reach the caller through launch().
    auto missing = DesktopEntry::parse(entry("Missing", "/nonexistent/tunelet-test-program"));
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->launch());
}

} // namespace
