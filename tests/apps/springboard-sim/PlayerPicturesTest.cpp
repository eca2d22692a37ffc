#include "apps/springboard-sim/Scenario.h"
#include "apps/springboard-sim/ScenarioRunner.h"
#include "apps/springboard-sim/Simulator.h"
#include "apps/springboard-sim/ThrowawayDevice.h"
#include "platform/graphics/ImageDecoder.h"
#include "support/GoldenImage.h"

#include <gtest/gtest.h>

#include <sstream>
#include <variant>

namespace {

// The booted phone with the tweak loaded, as a person sees it: the player
// closed, open, as the grabber and showing the now-playing app, each screen
// compared with its committed picture. The shell boots once per process, so
// the four are taken in turn on one phone.
TEST(PlayerPictures, ClosedOpenGrabberAndHostingTheApp) {
    std::string error;
    auto device = sim::ThrowawayDevice::make(false, &error);
    ASSERT_TRUE(device) << error;
    sim::Simulator simulator(true, device->root());
    std::ostringstream output, failures;
    sim::ScenarioRunner runner(simulator, "player-pictures", output, failures);

    const struct {
        const char* golden;
        const char* steps;
    } stages[] = {
        {"player-closed", "pref addToHomescreen true\n"
                          "pref selectedHomeScreenPage 0\n"
                          "boot\n"
                          "music play\n"
                          "wait 1\n"
                          "expect tunelet.playerWantsOpening == false\n"},
        {"player-open", "swipe up 188 334\n"
                        "wait 1\n"
                        "expect tunelet.playerWantsOpening == true\n"},
        {"player-grabber", "doubletap 188 334\n"
                           "wait 1\n"
                           "expect tunelet.isGrabber == true\n"},
        {"player-hosting-app", "doubletap 188 334\n"
                               "wait 1\n"
                               "longpress 188 334\n"
                               "wait 1\n"
                               "expect tunelet.isHostingApp == true\n"},
    };
    // One scenario, with a screenshot after each stage.
    std::string text;
    for (const auto& stage : stages)
        text +=
            std::string(stage.steps) + "screenshot " + (device->root() / stage.golden).string() + ".png\n";
    auto parsed = sim::Scenario::parse(text);
    ASSERT_TRUE(std::holds_alternative<sim::Scenario>(parsed))
        << std::get<sim::ScenarioError>(parsed).message;
    ASSERT_EQ(runner.run(std::get<sim::Scenario>(parsed)), 0) << failures.str();
    for (const auto& stage : stages) {
        auto picture = gfx::ImageDecoder::decodeFile(device->root() / (std::string(stage.golden) + ".png"));
        EXPECT_TRUE(testsupport::matchesGolden(picture, "apps/springboard-sim", stage.golden));
    }
}

} // namespace
