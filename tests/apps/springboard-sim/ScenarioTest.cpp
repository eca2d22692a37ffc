/*
 * Feeds scenario text to Scenario::parse and checks the variant that comes back: a command list
 * when the text is good, one error with its line when it is not. Tests of good text unwrap the
 * result through parsed() and then compare the fields the parser filled in for each command; tests
 * of bad text take the error alternative directly. Most texts open with "boot", because commands
 * such as tap and await are refused before it, and since boot is itself a command, the one under
 * test sits at index 1. Scenario::load is tested only for paths it must refuse.
 */
#include "apps/springboard-sim/Scenario.h"

#include <gtest/gtest.h>

using sim::Scenario;
using sim::ScenarioError;

namespace {

// The reference points into `result`, so the caller must keep that variant in a named variable for
// as long as it reads commands. On an error this adds a non-fatal failure and hands back the
// static empty scenario instead of letting std::get throw. The callers' ASSERT_EQ on the command
// count then stops the test before anything is indexed.
const Scenario& parsed(const std::variant<Scenario, ScenarioError>& result) {
    if (auto* e = std::get_if<ScenarioError>(&result))
        ADD_FAILURE() << "line " << e->line << ": " << e->message;
    static Scenario empty;
    return std::holds_alternative<Scenario>(result) ? std::get<Scenario>(result) : empty;
}

} // namespace

TEST(SimScenario, ReadsCommandsWithLineNumbersCommentsAndQuotes) {
    auto result = Scenario::parse("# header\n"
                                  "device tablet\n"
                                  "pref tuneletScale 1.5   # scale\n"
                                  "pref enabled delete\n"
                                  "pref name \"a # b\"\n"
                                  "boot\n"
                                  "\n"
                                  "drag 10 20 30 40 0.5 fingers 2\n"
                                  "expect media.title == \"Harlem Shake\"\n"
                                  "expect-log specifier:x value:1\n");
    const auto& cmds = parsed(result).commands();
    ASSERT_EQ(cmds.size(), 8u);
    EXPECT_EQ(cmds[0].line, 2);
    EXPECT_EQ(cmds[1].word, "tuneletScale");
    EXPECT_EQ(cmds[1].value, base::Value(1.5));
    EXPECT_FALSE(cmds[2].value); // delete
    EXPECT_EQ(cmds[3].value, base::Value("a # b"));
    EXPECT_EQ(cmds[5].line, 8);
    // The trailing "fingers 2" goes to its own field, so numbers holds just the five values before
    // it.
    EXPECT_EQ(cmds[5].numbers, (std::vector<double>{10, 20, 30, 40, 0.5}));
    EXPECT_EQ(cmds[5].fingers, 2);
    EXPECT_EQ(cmds[6].op, "==");
    EXPECT_EQ(cmds[6].value, base::Value("Harlem Shake"));
    // The rest of the line is kept as one word, space included, with no path or operator split
    // off.
    EXPECT_EQ(cmds[7].word, "specifier:x value:1");
}

TEST(SimScenario, SwipeKeepsBothCoordinatesAndAwaitItsTimeOutAndExpectation) {
    auto result = Scenario::parse("boot\n"
                                  "swipe left 188 314\n"
                                  "await 2.5 media.title == \"Beta Tone\"\n");
    const auto& cmds = parsed(result).commands();
    ASSERT_EQ(cmds.size(), 3u);
    EXPECT_EQ(cmds[1].op, "left");
    EXPECT_EQ(cmds[1].numbers, (std::vector<double>{188, 314}));
    // The time-out lands in numbers, while path, operator and value fill the same fields as they
    // do for expect.
    EXPECT_EQ(cmds[2].numbers, (std::vector<double>{2.5}));
    EXPECT_EQ(cmds[2].word, "media.title");
    EXPECT_EQ(cmds[2].op, "==");
    EXPECT_EQ(cmds[2].value, base::Value("Beta Tone"));
}

// The fields of a track are optional: artist="" is a present, empty text, a field left out is
// unset, and a bare - also leaves the duration unset. The second argument to parse is the folder
// that a relative artwork path is joined to.
TEST(SimScenario, MusicLoadTellsEmptyTextFromAbsentFields) {
    auto result =
        Scenario::parse("boot\n"
                        "music load title=\"Harlem Shake\" artist=\"\" artwork=art/c.jpg duration=- "
                        "elapsed=12.5\n"
                        "music load title=\"-\"\n",
                        "/scen");
    const auto& cmds = parsed(result).commands();
    ASSERT_EQ(cmds.size(), 3u);
    const auto& t = cmds[1].track;
    EXPECT_EQ(t.title, "Harlem Shake");
    EXPECT_EQ(t.artist, "");
    EXPECT_FALSE(t.duration);
    EXPECT_EQ(t.elapsed, 12.5);
    EXPECT_EQ(cmds[1].artworkFile, std::filesystem::path("/scen/art/c.jpg"));
    EXPECT_EQ(cmds[2].track.title, "-"); // quoted: the text itself
    EXPECT_FALSE(cmds[2].track.artist);
}

// The first > outside quotes separates path from file, with or without a space after it. A quoted
// ">odd" is therefore still a state path. Without > the file stays unset, and without a path the
// word is empty.
TEST(SimScenario, DumpTellsTheStatePathFromTheFile) {
    struct Case {
        const char* line;
        std::string path;
        std::optional<std::filesystem::path> file;
    } cases[] = {
        {"dump", "", std::nullopt},
        {"dump media", "media", std::nullopt},
        {"dump > media", "", "media"},
        {"dump >out/all.json", "", "out/all.json"},
        {"dump tunelet.tuneletView > view.json", "tunelet.tuneletView", "view.json"},
        {"dump shell.backgrounded[com.apple.Music] >bg.json", "shell.backgrounded[com.apple.Music]",
         "bg.json"},
        {"dump \">odd\" > \"a b.json\"", ">odd", "a b.json"},
    };
    for (const auto& c : cases) {
        auto result = Scenario::parse(std::string("boot\n") + c.line + "\n");
        const auto& cmds = parsed(result).commands();
        ASSERT_EQ(cmds.size(), 2u) << c.line;
        EXPECT_EQ(cmds[1].word, c.path) << c.line;
        EXPECT_EQ(cmds[1].outputFile, c.file) << c.line;
    }
}

TEST(SimScenario, MalformedLinesNameTheirLine) {
    struct Case {
        const char* text;
        int line;
    } cases[] = {
        {"boot\nfrobnicate\n", 2},
        {"tap 1 2\n", 1},            // before boot
        {"boot\ndevice phone\n", 2}, // after boot
        {"device watch\n", 1},
        {"boot\ntap 1\n", 2},
        {"boot\ntap 1 y\n", 2},
        {"boot\n\n# c\nexpect a.b =~ 1\n", 4},
        {"boot\nexpect a.b == {nope}\n", 2},
        {"boot\nmusic load title=\"open\n", 2},
        {"boot\nmusic load tempo=3\n", 2},
        {"boot\nmusic load duration=long\n", 2},
        {"boot\nmusic load title=a title=b\n", 2},
        {"boot\nmusic shuffle\n", 2},
        {"boot\ndrag 1 2 3 4 fingers 0\n", 2},
        {"boot\nswipe sideways 1 2\n", 2},
        {"boot\nswipe left 1 y\n", 2},
        {"await 5 a == 1\n", 1}, // before boot
        {"boot\nawait 0 a == 1\n", 2},
        {"boot\nawait soon a == 1\n", 2},
        {"boot\nawait 5 a =~ 1\n", 2},
        {"boot\nawait 5 a ==\n", 2},
        {"boot\ntouch press 1 2 3\n", 2},
        {"boot\ntouch down 1 2 3 force\n", 2},
        {"boot\nrotate 5\n", 2},
        {"boot\nforcepress 1 2 1.5\n", 2},
        {"boot\nwait -1\n", 2},
        {"boot\nwait 1e9\n", 2}, // a virtual day at most
        {"boot\nawait 1e308 a == 1\n", 2},
        {"pref k\n", 1},
        {"boot\ndump >\n", 2},
        {"boot\ndump media > a.json b\n", 2},
        {"boot\ndump media shell\n", 2},
    };
    for (const auto& c : cases) {
        auto result = Scenario::parse(c.text);
        // Null means the text was accepted; the ASSERT then prints that text and stops before the
        // pointer is used.
        auto* error = std::get_if<ScenarioError>(&result);
        ASSERT_TRUE(error) << c.text;
        EXPECT_EQ(error->line, c.line) << c.text;
        EXPECT_FALSE(error->message.empty());
    }
}

// Each of these once read for ever or ran nothing and succeeded.
TEST(SimScenario, LoadsOnlyARegularFileAndSaysWhichOneItRefused) {
    // An endless device, a directory and a missing file.
    for (const char* path : {"/dev/zero", "/tmp", "/nonexistent/x.scenario"}) {
        auto result = Scenario::load(path);
        auto* error = std::get_if<ScenarioError>(&result);
        ASSERT_TRUE(error) << path;
        // Lines count from 1, so 0 marks a fault of the file as a whole.
        EXPECT_EQ(error->line, 0);
        EXPECT_NE(error->message.find(path), std::string::npos) << error->message;
    }
}
