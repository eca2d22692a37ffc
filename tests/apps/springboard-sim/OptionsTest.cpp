/*
 * Checks how the simulator's command line becomes settings. Options::parse returns either the
 * options or an error text, so a test has to know which one it holds before reading it. The later
 * tests question the parsed options about answers that depend on several switches together:
 * headless running, the clock and usable paths.
 */
#include "apps/springboard-sim/Options.h"

#include <gtest/gtest.h>

using sim::Options;

TEST(SimOptions, ReadsEveryOption) {
    // Mixes the "--name value" and "--name=value" forms. --without adds up when repeated and skips
    // empty items, so the list with a double comma plus "X" gives three names.
    auto parsed = Options::parse({"--device-root", "/tmp/d", "--device", "phone-x", "--scenario=a.scenario",
                                  "--play", "--without", "SBMediaController,,LAActivator", "--without", "X",
                                  "--media", "demo", "--output", "out"});
    // The error text is read only if the assertion fails; std::get would throw on a successful
    // parse.
    ASSERT_TRUE(std::holds_alternative<Options>(parsed)) << std::get<std::string>(parsed);
    const auto& o = std::get<Options>(parsed);
    EXPECT_EQ(o.deviceRoot, std::filesystem::path("/tmp/d"));
    EXPECT_EQ(o.device, ui::DeviceProfile::PhoneX);
    EXPECT_EQ(o.scenario, std::filesystem::path("a.scenario"));
    EXPECT_TRUE(o.play);
    EXPECT_EQ(o.without, (std::vector<std::string>{"SBMediaController", "LAActivator", "X"}));
    EXPECT_EQ(o.output, std::filesystem::path("out"));
    EXPECT_TRUE(o.runsHeadless()); // a scenario runs headless...
    auto windowed = std::get<Options>(Options::parse({"--scenario", "a", "--window"}));
    EXPECT_FALSE(windowed.runsHeadless()); // ...unless a window is asked for
    EXPECT_FALSE(std::get<Options>(Options::parse({})).runsHeadless());
    // --player is accepted here because --media mpris comes with it; alone it is refused.
    EXPECT_EQ(std::get<Options>(Options::parse({"--player=mpv", "--media", "mpris"})).player, "mpv");
}

TEST(SimOptions, RefusesUnknownOptionsAndBadValuesInOneLine) {
    // Some entries are wrong only in combination or by form: "," names nothing to leave out,
    // --play takes no value, --headless contradicts --window, and the last --player has no value
    // after it.
    std::vector<std::vector<std::string>> bad = {
        {"--bogus"},    {"--device", "watch"}, {"--device"},        {"--media", "vlc"},
        {"--scenario"}, {"--without", ","},    {"--play=yes"},      {"--headless", "--window"},
        {"positional"}, {"--screenshot="},     {"--player", "mpv"}, {"--media", "mpris", "--player"},
    };
    for (const auto& args : bad) {
        auto parsed = Options::parse(args);
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << args[0];
        const auto& error = std::get<std::string>(parsed);
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

TEST(SimOptions, HeadlessRunsKeepTheRealClockOnlyForOutsideInput) {
    auto virtualClock = [](std::vector<std::string> args) {
        return std::get<Options>(Options::parse(args)).usesVirtualClock();
    };
    // A headless scenario gets the virtual clock by default; each of the three additions below is
    // enough by itself to turn it off.
    EXPECT_TRUE(virtualClock({"--scenario", "a"}));
    EXPECT_FALSE(virtualClock({"--scenario", "a", "--real-time"}));
    EXPECT_FALSE(virtualClock({"--scenario", "a", "--media", "mpris"}));
    EXPECT_FALSE(virtualClock({"--scenario", "a", "--window"}));
}

TEST(SimOptions, PathsThatCannotBeUsedAreNamedBeforeAnythingRuns) {
    // Gives a result only when a path cannot be used, so EXPECT_FALSE below means that the path is
    // accepted.
    auto problem = [](std::vector<std::string> args) {
        return std::get<Options>(Options::parse(args)).unusablePath();
    };
    EXPECT_FALSE(problem({"--device-root", "/tmp", "--screenshot", "/tmp/x.png"}));
    EXPECT_FALSE(problem({"--screenshot", "relative.png"}));
    EXPECT_TRUE(problem({"--device-root", "/nonexistent"}));
    // /dev/null exists but is no directory, so existence alone does not make a device root.
    EXPECT_TRUE(problem({"--device-root", "/dev/null"}));
    // A screenshot never makes the folder it is to go into.
    EXPECT_TRUE(problem({"--screenshot", "/nonexistent/x.png"}));
    // Runs last, so it covers both earlier checks that named this folder.
    EXPECT_FALSE(std::filesystem::exists("/nonexistent"));
}
