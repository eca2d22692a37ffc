// settings-sim's command line as a person meets it: help, usage, every refusal
// naming what would have been accepted, values written as `show` prints them,
// clamping said aloud, and nothing else on the terminal.
#include "support/ChildProcess.h"
#include "support/TemporaryDeviceRoot.h"

#include "platform/base/UserDefaults.h"
#include "platform/preferences/QVAppList.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;
using testsupport::ChildProcess;
using testsupport::ChildResult;

// Each test runs the real program as a child process on a private copy of the device tree, then
// reads the stored settings back in the test process. GoogleTest builds a new fixture for each
// test, so a value stored by one test is not there for the next.
class SettingsSimCommandTest : public ::testing::Test {
  protected:
    SettingsSimCommandTest() : root_("settings-sim") {
        fs::copy(TL_DEVICE_ROOT, root_.path(),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        // Settings and logs that came along with the copied tree are dropped: a key read back as
        // null then means that nothing was stored, and the log holds just the lines of this test's
        // runs. remove_all does not fail when the path is missing.
        fs::remove_all(root_.path() / "var/mobile/Library/Preferences");
        fs::remove_all(root_.path() / "var/log");
    }

    // Puts the program and its device root before the test's own words, so {"show", "options"}
    // runs as settings-sim --device-root ROOT show options. args is a copy, so the caller's list
    // stays as it was and c.args[0] in a failure message is still the test's first word.
    ChildResult sim(std::vector<std::string> args) {
        args.insert(args.begin(), {TL_SETTINGS_SIM, "--device-root", root_.path().string()});
        return ChildProcess::run(args);
    }

    // Gives a null Value when the suite does not open or the key is not set. The suite is asked
    // for on each call, since the child process may have written to it in between.
    base::Value stored(const std::string& key) {
        auto store = base::UserDefaults::initWithSuiteName("com.vantor.tunelet12");
        auto value = store ? store->objectForKey(key) : std::nullopt;
        return value.value_or(base::Value());
    }

    testsupport::TemporaryDeviceRoot root_;
};

TEST_F(SettingsSimCommandTest, HelpNamesEveryPageRowAndWhatItTakes) {
    for (const char* option : {"--help", "-h"}) {
        ChildResult r = sim({option});
        EXPECT_EQ(r.status, 0) << option;
        EXPECT_EQ(r.err, "") << option;
        // The phrases may stand anywhere in the output and in any order. Music is looked for by
        // itself, so the apps listed between Clock and Music are not fixed by this test.
        for (const char* text :
             {"show PAGE", "set PAGE ROW VALUE", "pages: main, instructions, options, activator",
              "options addToHomescreen: on or off",
              "options selectedHomeScreenPage: one of 0: First page, 1: Second page, 2: Third page",
              "options grabberSize: a number from 10 to 100", "options defaultApp: Calendar, Clock", "Music"})
            EXPECT_NE(r.out.find(text), std::string::npos) << option << " lacks: " << text << "\n" << r.out;
    }
}

TEST_F(SettingsSimCommandTest, RefusalsSayWhatWouldBeAccepted) {
    struct Case {
        std::vector<std::string> args;
        std::string message; // the whole of standard error
    };
    // The cases fail at different points: the option, the page, the row, a row without a value,
    // the value itself, and a row that is switched off. In the last one 1 is a listed choice, but
    // addToHomescreen has not been turned on in this fresh tree, so the row is refused before its
    // value matters.
    const Case cases[] = {
        {{"--bogus"}, "settings-sim: unknown option --bogus (see --help)\n"},
        {{"show", "nope"},
         "settings-sim: no page named 'nope' (pages: main, instructions, options, activator)\n"},
        {{"set", "options", "nope", "1"},
         "settings-sim: no row 'nope' on page 'options' (rows: addToHomescreen, selectedHomeScreenPage, "
         "grabberSize, "
         "backgroundOpacity, darkDefaultImage, defaultApp)\n"},
        {{"set", "instructions", "nope", "1"},
         "settings-sim: no row 'nope' on page 'instructions' (it has none that takes a value)\n"},
        {{"set", "instructions", "tap", "1"}, "settings-sim: row 'tap' takes no value\n"},
        {{"set", "options", "addToHomescreen", "maybe"},
         "settings-sim: 'maybe' is not a value for row 'addToHomescreen' (on or off)\n"},
        {{"set", "options", "grabberSize", "big"},
         "settings-sim: 'big' is not a value for row 'grabberSize' (a number from 10 to 100)\n"},
        {{"set", "options", "selectedHomeScreenPage", "1"},
         "settings-sim: row 'selectedHomeScreenPage' is greyed out\n"},
    };
    // The cases share one device tree, which works because a refused command leaves it unchanged
    // for the next.
    for (const Case& c : cases) {
        ChildResult r = sim(c.args);
        EXPECT_EQ(r.status, 2) << c.args[0];
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(r.out, "");
    }
    ChildResult usage = sim({"show"});
    EXPECT_EQ(usage.status, 2);
    // rfind with position 0 can match only at the very start, so the usage text must open standard
    // error; what follows it is left free.
    EXPECT_EQ(usage.err.rfind("usage: settings-sim", 0), 0u) << usage.err;
    // This is the key that the 'maybe' case tried to set.
    EXPECT_TRUE(stored("addToHomescreen").isNull()) << "a refusal stores nothing";
}

TEST_F(SettingsSimCommandTest, PageRowOffersOnlyThePhonesPagesAndExplainsAnyOther) {
    // The page row is greyed out until this is on; without this step the 5 below would be refused
    // for that reason and not for its value.
    ASSERT_EQ(sim({"set", "options", "addToHomescreen", "on"}).status, 0);
    ChildResult beyond = sim({"set", "options", "selectedHomeScreenPage", "5"});
    EXPECT_EQ(beyond.status, 2);
    EXPECT_EQ(beyond.err,
              "settings-sim: '5' is not a value for row 'selectedHomeScreenPage' (one of 0: First page, "
              "1: Second page, 2: Third page)\n");

    // A title is taken as well as a number and is stored as the number: "Third page" becomes 2,
    // while the printed row shows the title again.
    ChildResult byTitle = sim({"set", "options", "selectedHomeScreenPage", "Third page"});
    EXPECT_EQ(byTitle.status, 0) << byTitle.err;
    EXPECT_EQ(stored("selectedHomeScreenPage"), base::Value(2));
    EXPECT_NE(byTitle.out.find("value: Third page |"), std::string::npos) << byTitle.out;

    // A page the list does not offer, stored by another program, is shown as what it is.
    auto store = base::UserDefaults::initWithSuiteName("com.vantor.tunelet12");
    // The command refuses 5, as seen above, so the test writes it directly. The next run is
    // another process, so synchronize has to write the value out before that run starts.
    store->setInteger("selectedHomeScreenPage", 5);
    ASSERT_TRUE(store->synchronize());
    ChildResult shown = sim({"show", "options"});
    EXPECT_NE(shown.out.find("value: 5 (not one of the choices) |"), std::string::npos) << shown.out;
}

// Against tunelet-desktop's settings the rows that do nothing on a desktop are left out, with
// their sections and the dispatcher's page, and a change of one says why; the phone's pages
// keep them (HelpNamesEveryPageRowAndWhatItTakes).
TEST_F(SettingsSimCommandTest, OnTheDesktopOnlyWhatAppliesThereIsOffered) {
    testsupport::TemporaryDeviceRoot config("settings-sim-desktop");
    // Stands in for sim() here: --desktop replaces --device-root, and XDG_CONFIG_HOME points the
    // child at this test's own temporary configuration folder.
    auto desktop = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {TL_SETTINGS_SIM, "--desktop"});
        return ChildProcess::run(args, {"XDG_CONFIG_HOME=" + config.path().string()});
    };
    struct Case {
        std::vector<std::string> args;
        int status;
        std::vector<std::string> shown, leftOut; // in standard output and error together
    } cases[] = {
        {{"--help"},
         0,
         {"pages: main, instructions, options\n", "options grabberSize", "options defaultApp",
          "a desktop entry's id"},
         {"activator", "addToHomescreen", "selectedHomeScreenPage", "bundle identifier"}},
        {{"show", "main"}, 0, {"row instructions", "row options"}, {"row activator"}},
        {{"show", "options"},
         0,
         {"section: Look", "row grabberSize", "row backgroundOpacity", "section: Music", "row defaultApp"},
         {"Home screen", "addToHomescreen", "selectedHomeScreenPage"}},
        {{"show", "instructions"},
         0,
         {"row tap", "row drag"},
         {"row press", "Showing Tunelet everywhere", "activatorIntro", "activatorSteps"}},
        {{"show", "activator"}, 2, {"the page 'activator' does nothing on the desktop"}, {"title:"}},
        {{"set", "options", "addToHomescreen", "on"},
         2,
         {"the row 'addToHomescreen' does nothing on the desktop: tunelet-desktop shows the player over "
          "the desktop"},
         {"title:"}},
    };
    for (const Case& c : cases) {
        ChildResult r = desktop(c.args);
        // Pages go to standard output and refusals to standard error; joining them lets one list
        // of texts serve both kinds of case, and a left-out text must be absent from both streams.
        const std::string said = r.out + r.err;
        // The last argument is printed too, because several cases begin with show; for --help both
        // words are the same.
        EXPECT_EQ(r.status, c.status) << c.args[0] << " " << c.args.back() << "\n" << said;
        for (const auto& text : c.shown)
            EXPECT_NE(said.find(text), std::string::npos) << "lacks: " << text << "\n" << said;
        for (const auto& text : c.leftOut)
            EXPECT_EQ(said.find(text), std::string::npos) << "offers: " << text << "\n" << said;
    }
    EXPECT_EQ(stored("addToHomescreen"), base::Value()) << "a refused change is not stored";
}

TEST_F(SettingsSimCommandTest, SetTakesWhatShowPrintsAndSaysWhenItClamps) {
    ChildResult byName = sim({"set", "options", "defaultApp", "Music"});
    EXPECT_EQ(byName.status, 0) << byName.err;
    // The stored value goes through bundleIDFromValue, so the test fixes which app was chosen and
    // not the form in which the choice is stored.
    EXPECT_EQ(QVAppList::bundleIDFromValue(stored("defaultApp")), "com.apple.Music");
    ChildResult byID = sim({"set", "options", "defaultApp", "com.apple.Maps"});
    EXPECT_EQ(byID.status, 0) << byID.err;
    EXPECT_EQ(QVAppList::bundleIDFromValue(stored("defaultApp")), "com.apple.Maps");
    EXPECT_NE(byID.out.find("value: Maps |"), std::string::npos) << byID.out;

    ChildResult off = sim({"set", "options", "darkDefaultImage", "off"});
    EXPECT_EQ(off.status, 0);
    EXPECT_EQ(stored("darkDefaultImage"), base::Value(false));

    // A number out of range is not a refusal: 500 ends with status 0, is stored as 100 and is
    // reported on standard error, whereas 'big' in RefusalsSayWhatWouldBeAccepted ends with status
    // 2.
    ChildResult clamped = sim({"set", "options", "grabberSize", "500"});
    EXPECT_EQ(clamped.status, 0);
    EXPECT_EQ(clamped.err, "settings-sim: grabberSize takes a number from 10 to 100: 500 stored as 100\n");
    EXPECT_EQ(stored("grabberSize"), base::Value(100.0));
}

TEST_F(SettingsSimCommandTest, TerminalStaysQuietUnlessVerbose) {
    ChildResult quiet = sim({"set", "options", "grabberSize", "50"});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "") << "the system log's notices stay in the log";
    EXPECT_NE(quiet.out.find("value: 50 (10-100)"), std::string::npos);

    // The value differs from the quiet run's on purpose: the log check below looks for value:50,
    // which this run with 60 cannot supply.
    ChildResult verbose = sim({"--verbose", "set", "options", "grabberSize", "60"});
    EXPECT_EQ(verbose.status, 0);
    EXPECT_NE(verbose.err.find("specifier:<PSSpecifier ID grabberSize"), std::string::npos) << verbose.err;

    std::ifstream log(root_.path() / "var/log/system.log");
    // The extra parentheses around the first iterator make this a variable; without them C++ would
    // read the line as a function declaration. A log that could not be opened gives an empty text,
    // and the search below then fails.
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("specifier:<PSSpecifier ID grabberSize, Name 'Grabber size'> value:50"),
              std::string::npos)
        << "the quiet run's lines are still in the system log";
}

} // namespace
