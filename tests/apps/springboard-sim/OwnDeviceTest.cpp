// A person's runs without a named device: their own device in the state
// folder, made on first use with the player shown and playing on the page that
// shows first, made anew on --fresh; scenarios on throwaway copies; the build's
// staged tree never written.
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using testsupport::ChildProcess;
using testsupport::ChildResult;

class OwnDeviceTest : public ::testing::Test {
  protected:
    OwnDeviceTest() {
        std::string pattern = (fs::temp_directory_path() / "own-device-XXXXXX").string();
        state_ = mkdtemp(pattern.data());
        device_ = state_ / "tunelet12" / "device";
    }
    ~OwnDeviceTest() override { fs::remove_all(state_); }

    // Without TUNELET_DEVICE_ROOT, as a person starts it.
    ChildResult sim(std::vector<std::string> args) {
        args.insert(args.begin(), TL_SPRINGBOARD_SIM);
        return ChildProcess::run(args, {"XDG_STATE_HOME=" + state_.string(), "TUNELET_DEVICE_ROOT"});
    }
    fs::path scenario(const std::string& text) {
        fs::path file = state_ / "check.scenario";
        std::ofstream(file) << text;
        return file;
    }

    fs::path state_, device_;
    const fs::path stagedPrefs_ = fs::path(TL_DEVICE_ROOT) / "var/mobile/Library/Preferences";
    const fs::path prefsFile_ = "var/mobile/Library/Preferences/com.vantor.tunelet12.plist";
};

TEST_F(OwnDeviceTest, FirstRunShowsThePlayerPlayingOnTheVisiblePage) {
    ChildResult made = sim({"--list-actions"});
    ASSERT_EQ(made.status, 0) << made.err;
    ASSERT_TRUE(fs::is_regular_file(device_ / prefsFile_));
    EXPECT_TRUE(fs::is_regular_file(device_ / "Library/PreferenceBundles/Tunelet12Prefs.bundle/Info.plist"));

    // What scripts/run's window shows first, looked at through the same device.
    ChildResult first = sim({"--play", "--device-root", device_.string(), "--scenario",
                             scenario("boot\nwait 2\n"
                                      "expect shell.currentPage == 0\n"
                                      "expect tunelet.mode == 1\n"
                                      "expect tunelet.selectedHomePage == 0\n"
                                      "expect tunelet.tuneletView.hidden == false\n"
                                      "expect tunelet.tuneletView.superviews[2] == \"SBIconScrollView\"\n"
                                      "expect media.playing == true\n")
                                 .string()});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.err.find("1234\n"), std::string::npos) << "the system's own lines stay in its log";
    EXPECT_FALSE(fs::exists(stagedPrefs_)) << "the staged tree keeps the settings empty";

    ChildResult verbose = sim({"--verbose", "--list-actions"});
    EXPECT_NE(verbose.err.find("activ:com.tunelet12.show:\n"), std::string::npos) << verbose.err;
}

TEST_F(OwnDeviceTest, ScenariosRunOnThrowawayCopiesAndFreshStartsOver) {
    ASSERT_EQ(sim({"--list-actions"}).status, 0);
    std::ofstream(device_ / "marker") << "left by an earlier run";

    // The same scenario twice: each starts from a phone just installed (no first-run
    // settings) and leaves neither the person's device nor the build changed.
    const std::string moves = "pref addToHomescreen true\n"
                              "boot\n"
                              "expect defaults == {\"addToHomescreen\": true}\n"
                              "activator com.tunelet12.show\n"
                              "wait 1\n"
                              "drag 188 334 100 500 2.5\n"
                              "expect defaults.tuneletCenterRef != \"{0.5, 0.5}\"\n";
    for (int run = 0; run < 2; ++run) {
        ChildResult r = sim({"--scenario", scenario(moves).string()});
        EXPECT_EQ(r.status, 0) << "run " << run << ": " << r.err;
    }
    EXPECT_TRUE(fs::exists(device_ / "marker"));
    EXPECT_FALSE(fs::exists(stagedPrefs_));

    ChildResult fresh = sim({"--fresh", "--list-actions"});
    EXPECT_EQ(fresh.status, 0) << fresh.err;
    EXPECT_FALSE(fs::exists(device_ / "marker")) << "--fresh makes the device anew";
    EXPECT_TRUE(fs::is_regular_file(device_ / prefsFile_));

    ChildResult both = sim({"--fresh", "--device-root", device_.string()});
    EXPECT_EQ(both.status, 2);
    EXPECT_NE(both.err.find("--fresh"), std::string::npos) << both.err;
}

} // namespace
