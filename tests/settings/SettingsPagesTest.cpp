/*
 * Tests the settings pages against a throwaway device root. The fixture tests write through a page
 * or straight into the preferences domain, then compare what the page shows with the stored value,
 * the system log and the count of delivered notifications. The fixture copies the page lists into
 * a folder of its own for each test, so a test can replace a list or start from an empty domain.
 * The last test is compiled only when TL_SETTINGS_SIM is defined and works differently: it sends
 * keys to the interactive program inside tmux, reads the screen back, and finally reads the
 * preferences file.
 */
#include "settings/QVInstructionsController.h"
#include "settings/QVOptionsController.h"

#include "platform/base/DeviceRoot.h"
#include "platform/base/PropertyList.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SystemLog.h"
#include "platform/base/UserDefaults.h"
#include "platform/notify/notify.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr char kDomain[] = "com.vantor.tunelet12";
// A path as seen from inside the device root. SetUp fills the same relative path under root_, so
// the two must be changed together.
constexpr char kBundle[] = "/Library/PreferenceBundles/Tunelet12Prefs.bundle";

class SettingsPagesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps parallel runs apart and the test name keeps tests apart. A folder
        // left behind under a reused id is removed before anything is copied in.
        root_ = fs::temp_directory_path() / ("settings-test-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        bundleFolder_ = root_ / "Library/PreferenceBundles/Tunelet12Prefs.bundle";
        fs::create_directories(bundleFolder_);
        for (const char* page : {"QVOptionsController", "QVInstructionsController"})
            fs::copy_file(fs::path(TL_SOURCE_DIR) / "resources/prefs" / (std::string(page) + ".plist"),
                          bundleFolder_ / (std::string(page) + ".plist"));
        // Device paths resolve under root_ from here on, so this has to come before a test opens a
        // page or touches the domain.
        base::DeviceRoot::setPath(root_);
        base::SystemLog::shared().setMirrorsToStderr(false);
        // The log is shared by the whole process. Without this, lines from an earlier test could
        // be taken for lines of this one.
        base::SystemLog::shared().clear();
        // The callback is queued on the main queue, so the counter moves only when the main run
        // loop runs. It captures this, which is why TearDown cancels the token before the fixture
        // goes away.
        notify_register_dispatch("com.vantor.tunelet12/prefchanged", &token_, base::Queue::main(),
                                 [this](int) { ++notifications_; });
    }
    void TearDown() override {
        notify_cancel(token_);
        // Reset before the folder is deleted, so that nothing later resolves paths into a folder
        // that is gone.
        base::DeviceRoot::setPath({});
        fs::remove_all(root_);
    }

    // The bundle is set first because the page's rows come from the list inside it. Asking for the
    // view builds the table; with loadView false the page has specifiers but no table and no
    // cells.
    template <class Page> std::shared_ptr<Page> makePage(bool loadView = true) {
        auto page = std::make_shared<Page>();
        page->setBundle(base::Bundle::withPath(kBundle));
        if (loadView)
            page->view();
        return page;
    }
    // Writes to the domain without going through the page, so it doesn't add to the notification
    // count: in the first test one store and three flips give three notifications.
    static void store(const std::string& key, const base::Value& value) {
        auto defaults = base::UserDefaults::initWithSuiteName(kDomain);
        defaults->setObject(key, value);
        defaults->synchronize();
    }
    static std::optional<base::Value> stored(const std::string& key) {
        return base::UserDefaults::initWithSuiteName(kDomain)->objectForKey(key);
    }
    // The id must name a row of the loaded list, since the index path is dereferenced unchecked.
    // False means either a greyed row or no cell at all.
    static bool rowEnabled(PSListController& page, const std::string& id) {
        auto cell = page.table()->cellForRowAtIndexPath(*page.indexPathForSpecifier(page.specifierForID(id)));
        return cell && cell->cellEnabled();
    }
    static size_t logLinesAbout(const std::shared_ptr<PSSpecifier>& specifier) {
        size_t n = 0;
        // rfind with position 0 matches only at the start of the line, and the comparison adds 0
        // or 1 to the count.
        for (const auto& line : base::SystemLog::shared().lines())
            n += line.rfind("specifier:" + specifier->description() + " value:", 0) == 0;
        return n;
    }
    // Runs the main queue dry first, so posts still waiting are counted. The result is the total
    // since SetUp, not since the last call.
    int deliveredNotifications() {
        base::RunLoop::main().runUntilIdle();
        return notifications_;
    }

    fs::path root_, bundleFolder_;
    int token_ = 0;
    int notifications_ = 0;
};

TEST_F(SettingsPagesTest, SwitchGreysThePageRowAndLogsOncePerFlip) {
    store("addToHomescreen", true);
    auto page = makePage<QVOptionsController>();
    auto toggle = page->addToHomeScreenSpecifer();
    ASSERT_TRUE(toggle && page->selectedHomeScreenSpecifer());
    EXPECT_TRUE(rowEnabled(*page, "selectedHomeScreenPage"));

    // The stored state is on, so off, on, off makes each pass a real change, and the three passes
    // account for the three notifications expected after the loop.
    for (bool on : {false, true, false}) {
        base::SystemLog::shared().clear();
        page->setPreferenceValue(on, toggle);
        EXPECT_EQ(rowEnabled(*page, "selectedHomeScreenPage"), on);
        EXPECT_EQ(page->addToHomescreen(), on);
        EXPECT_EQ(stored("addToHomescreen"), base::Value(on));
        // The row and switch reads above come before this count, so it also shows that they add no
        // line for the switch.
        EXPECT_EQ(logLinesAbout(toggle), 1u);
        EXPECT_TRUE(base::SystemLog::shared().contains(std::string("value:") + (on ? "1" : "0")));
    }
    EXPECT_EQ(deliveredNotifications(), 3);
}

TEST_F(SettingsPagesTest, StoredSwitchStateDecidesThePageRowWhenThePageOpens) {
    for (bool on : {false, true}) {
        store("addToHomescreen", on);
        auto page = makePage<QVOptionsController>();
        EXPECT_EQ(rowEnabled(*page, "selectedHomeScreenPage"), on) << "stored " << on;
        // The slider row is the control: the switch must grey the page row and leave this one
        // alone.
        EXPECT_TRUE(rowEnabled(*page, "grabberSize"));
    }
    // Absent: the store's default (off).
    base::UserDefaults::initWithSuiteName(kDomain)->removeObjectForKey("addToHomescreen");
    // The temporary page lives until the end of the whole statement, so the reference passed to
    // rowEnabled stays valid during the call.
    EXPECT_FALSE(rowEnabled(*makePage<QVOptionsController>(), "selectedHomeScreenPage"));
}

// A hand-edited value reads the same on the page as in the player's store:
// the switch, the row it greys and a slider's number.
TEST_F(SettingsPagesTest, PagesReadStoredValuesAsTheStoreDoes) {
    // Booleans, numbers, NaN and strings of several spellings, since a preferences file edited by
    // hand can hold a value of another type than the row writes.
    const base::Value values[] = {true, false, 1,   0,   2.5,   std::nan(""), "YES", " true ",
                                  "y",  "t",   "1", "0", "-01", "abc",        ""};
    for (const auto& value : values) {
        SCOPED_TRACE(value.description());
        store("addToHomescreen", value);
        store("grabberSize", value);
        auto defaults = base::UserDefaults::initWithSuiteName(kDomain);
        // The expected state is read from the domain instead of being written out per value. The
        // test therefore pins agreement between page and store, not what a given spelling means.
        bool on = defaults->boolForKey("addToHomescreen");
        auto page = makePage<QVOptionsController>();
        EXPECT_EQ(page->addToHomescreen(), on);
        EXPECT_EQ(rowEnabled(*page, "selectedHomeScreenPage"), on);
        auto cell = [&](const char* id) {
            return page->table()->cellForRowAtIndexPath(
                *page->indexPathForSpecifier(page->specifierForID(id)));
        };
        EXPECT_EQ(cell("addToHomescreen")->valueText(), on ? "on" : "off");
        // The text may carry more after the number, so it is cut at the first space. Without a
        // space, find returns npos and substr keeps the whole text. Comparing text also lets NaN
        // match, which it never would as a number.
        std::string slider = cell("grabberSize")->valueText();
        EXPECT_EQ(slider.substr(0, slider.find(' ')),
                  (std::ostringstream() << defaults->doubleForKey("grabberSize")).str());
    }
}

TEST_F(SettingsPagesTest, EveryReadLogsWithItsValueAndDefaultsMatchTheStore) {
    // No view is loaded: reading a value needs only the specifier, not a cell.
    auto page = makePage<QVOptionsController>(false);
    struct Case {
        const char* id;
        base::Value expected;
    };
    // Empty domain: the defaults the player's settings store uses.
    const Case cases[] = {{"selectedHomeScreenPage", 1},
                          {"addToHomescreen", false},
                          {"grabberSize", 30.0},
                          {"backgroundOpacity", 100.0},
                          {"darkDefaultImage", true},
                          {"defaultApp", base::Array{base::Dictionary{{"bundleID", "com.apple.Music"}}}}};
    for (const Case& c : cases) {
        auto specifier = page->specifierForID(c.id);
        ASSERT_TRUE(specifier) << c.id;
        EXPECT_EQ(specifier->defaultsDomain(), kDomain);
        EXPECT_EQ(specifier->postNotification(), "com.vantor.tunelet12/prefchanged");
        base::SystemLog::shared().clear();
        EXPECT_EQ(page->readPreferenceValue(specifier), c.expected) << c.id;
        // Compares the complete log, so a read must write exactly one line: a second line fails
        // just as a missing one does.
        EXPECT_EQ(base::SystemLog::shared().lines(),
                  std::vector<std::string>{"specifier:" + specifier->description() +
                                           " value:" + c.expected.description()});
    }
    store("grabberSize", 50);
    base::SystemLog::shared().clear();
    // The stored 50 must win over the default of 30 checked in the table above.
    EXPECT_EQ(page->readPreferenceValue(page->specifierForID("grabberSize")), base::Value(50));
    EXPECT_TRUE(base::SystemLog::shared().contains("value:50"));
}

TEST_F(SettingsPagesTest, OtherRowsWritesLogNothingAndLeaveEnabledStates) {
    auto page = makePage<QVOptionsController>();
    // Nothing is stored, so the switch is at its default, off, and the page row starts greyed. The
    // writes below must leave it that way.
    ASSERT_FALSE(rowEnabled(*page, "selectedHomeScreenPage"));
    const std::pair<const char*, base::Value> writes[] = {
        {"grabberSize", 50.0}, {"selectedHomeScreenPage", 2}, {"darkDefaultImage", false}};
    for (const auto& [id, value] : writes) {
        base::SystemLog::shared().clear();
        // One of these writes goes to the greyed page row itself: a disabled cell doesn't stop a
        // value from being set through the page.
        page->setPreferenceValue(value, page->specifierForID(id));
        EXPECT_TRUE(base::SystemLog::shared().lines().empty()) << id;
        EXPECT_EQ(stored(id), value);
        EXPECT_FALSE(rowEnabled(*page, "selectedHomeScreenPage"));
        EXPECT_TRUE(rowEnabled(*page, "grabberSize"));
    }
    // The writes are silent in the log but each still posts, so three writes give three
    // notifications.
    EXPECT_EQ(deliveredNotifications(), 3);
}

TEST_F(SettingsPagesTest, InstructionsRowsFirstWhiteOthersClearTextsWhole) {
    auto page = makePage<QVInstructionsController>();
    auto table = page->table();
    ASSERT_GE(table->numberOfSections(), 2);
    for (int64_t s = 0; s < table->numberOfSections(); ++s) {
        // At least two rows per section, so that both the white first row and a clear later row
        // are checked in every section.
        ASSERT_GE(table->numberOfRowsInSection(s), 2);
        for (int64_t r = 0; r < table->numberOfRowsInSection(s); ++r) {
            auto cell = table->cellForRowAtIndexPath({s, r});
            ASSERT_TRUE(cell);
            EXPECT_EQ(cell->backgroundColor(), r == 0 ? gfx::Color::white() : gfx::Color::clear());
            // Zero means no limit on the number of lines, so long texts wrap instead of being cut
            // off.
            EXPECT_EQ(cell->titleLabel()->numberOfLines(), 0);
        }
    }
    // The three-line binding steps get a row tall enough for every line.
    auto steps =
        table->cellForRowAtIndexPath(*page->indexPathForSpecifier(page->specifierForID("activatorSteps")));
    ASSERT_TRUE(steps);
    // Wraps the text at the width left after padding on both sides, then checks that the row is at
    // least that many line heights tall.
    size_t lines =
        steps->titleLabel()->linesForWidth(steps->bounds().size.width - 2 * PSTableCell::kPadding).size();
    EXPECT_GE(lines, 3u);
    EXPECT_GE(steps->frame().size.height, lines * steps->titleLabel()->lineHeight());
}

TEST_F(SettingsPagesTest, ListWithoutPageRowChangesNoEnabledState) {
    // Replaces the list copied by SetUp with one holding only the switch and a slider. The
    // temporary stream closes at the end of the statement, so the file is complete before makePage
    // reads it.
    std::ofstream(bundleFolder_ / "QVOptionsController.plist") << R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>items</key><array>
<dict><key>cell</key><string>PSSwitchCell</string><key>id</key><string>addToHomescreen</string>
<key>key</key><string>addToHomescreen</string><key>defaults</key><string>com.vantor.tunelet12</string></dict>
<dict><key>cell</key><string>PSSliderCell</string><key>id</key><string>grabberSize</string>
<key>key</key><string>grabberSize</string><key>defaults</key><string>com.vantor.tunelet12</string></dict>
</array></dict></plist>)";
    auto page = makePage<QVOptionsController>();
    // With no such row in the list the page's reference stays empty, and the flips below must cope
    // with that.
    EXPECT_FALSE(page->selectedHomeScreenSpecifer());
    for (bool on : {false, true}) {
        page->setPreferenceValue(on, page->addToHomeScreenSpecifer());
        EXPECT_TRUE(rowEnabled(*page, "addToHomescreen"));
        EXPECT_TRUE(rowEnabled(*page, "grabberSize"));
        EXPECT_EQ(stored("addToHomescreen"), base::Value(on));
    }
}

TEST_F(SettingsPagesTest, FlipWithoutCellsStillStores) {
    auto page = makePage<QVOptionsController>(false);
    // Confirms the precondition: there is no table, so the flip has no cell to update and must
    // still store, log and post.
    ASSERT_FALSE(page->table());
    page->setPreferenceValue(true, page->addToHomeScreenSpecifer());
    EXPECT_EQ(stored("addToHomescreen"), base::Value(true));
    EXPECT_TRUE(page->addToHomescreen());
    EXPECT_EQ(logLinesAbout(page->addToHomeScreenSpecifer()), 1u);
    EXPECT_EQ(deliveredNotifications(), 1);
}

#ifdef TL_SETTINGS_SIM
// The interactive program in a real terminal: down to the switch's row, Space, and the page row greys out.
TEST(SettingsSimTerminalTest, SpaceFlipsSwitchAndGreysThePageRow) {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "tmux is not installed";
    fs::path root = fs::temp_directory_path() / ("settings-sim-tmux-" + std::to_string(::getpid()));
    fs::remove_all(root);
    // The program works on a copy, so its writes don't reach the source device root. Removing the
    // preferences file next makes the switch start at its default, off.
    fs::copy(TL_DEVICE_ROOT, root, fs::copy_options::recursive);
    fs::remove(root / "var/mobile/Library/Preferences/com.vantor.tunelet12.plist");
    const std::string session = "settings-sim-" + std::to_string(::getpid());
    auto tmux = [&](const std::string& args) {
        return std::system(("tmux " + args + " >/dev/null 2>&1").c_str());
    };
    // Returns the text now visible in the pane, or an empty string if the pipe can't be opened.
    auto screen = [&] {
        std::string out;
        FILE* pipe = ::popen(("tmux capture-pane -p -t " + session).c_str(), "r");
        char buffer[4096];
        while (pipe && std::fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        if (pipe)
            ::pclose(pipe);
        return out;
    };
    // The program draws in its own time, so the screen is polled up to 100 times with 50 ms
    // pauses: about 5 seconds, plus the time of the captures, before giving up.
    auto waitFor = [&](const std::string& text) {
        for (int i = 0; i < 100; ++i) {
            if (screen().find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    };
    // Gives the first screen line containing the text, so a marker can be looked for on one row
    // only. The result is empty when no line matches.
    auto line = [&](const std::string& text) {
        std::istringstream lines(screen());
        for (std::string l; std::getline(lines, l);)
            if (l.find(text) != std::string::npos)
                return l;
        return std::string();
    };
    // The session is detached with a fixed size of 100 by 40, so the layout doesn't depend on the
    // terminal running the tests. A zero status says only that the session started, hence the wait
    // that follows.
    ASSERT_EQ(tmux("new-session -d -x 100 -y 40 -s " + session + " '" + TL_SETTINGS_SIM + " --device-root " +
                   root.string() + "'"),
              0);
    ASSERT_TRUE(waitFor("Options"));
    tmux("send-keys -t " + session + " Down Enter"); // main page: Instructions, then Options
    ASSERT_TRUE(waitFor("Show on home screen"));
    EXPECT_NE(line("Home screen page").find("(disabled)"), std::string::npos);
    tmux("send-keys -t " + session + " Space");
    // The key press returns before the program has redrawn, so the row is polled until its marker
    // disappears, with the same limit as waitFor.
    EXPECT_TRUE(waitFor("Show on home screen") && [&] {
        for (int i = 0; i < 100 && line("Home screen page").find("(disabled)") != std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return line("Home screen page").find("(disabled)") == std::string::npos;
    }());
    EXPECT_NE(line("Show on home screen").find("on"), std::string::npos);
    // The second flip goes from on back to off, so this time the loop waits for the marker to
    // return.
    tmux("send-keys -t " + session + " Space");
    EXPECT_TRUE([&] {
        for (int i = 0; i < 100 && line("Home screen page").find("(disabled)") == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return line("Home screen page").find("(disabled)") != std::string::npos;
    }());
    tmux("send-keys -t " + session + " Escape q");
    tmux("kill-session -t " + session);
    // Read from disk once the session has been killed, so this sees what the program itself saved.
    auto defaults =
        base::PropertyList::readFile(root / "var/mobile/Library/Preferences/com.vantor.tunelet12.plist");
    ASSERT_TRUE(defaults);
    // Off, on, off ends at false. The file was deleted at the start, so finding the key also
    // proves that a flip wrote it.
    EXPECT_EQ(*defaults->find("addToHomescreen"), base::Value(false));
    fs::remove_all(root);
}
#endif

} // namespace
