// Which display the player lives on.
#include "platform/desktop/DisplayLayout.h"

#include <gtest/gtest.h>

namespace {

using desktop::DisplayLayout;

TEST(DisplayLayout, TheRememberedDisplayWhileItIsThereElseThePrimary) {
    const std::vector<DisplayLayout::Display> two = {{"eDP-1", {0, 0, 1920, 1050}},
                                                     {"HDMI-1", {1920, 0, 2560, 1410}}};
    struct Case {
        const char* remembered;
        std::vector<DisplayLayout::Display> displays;
        size_t chosen;
    };
    const Case cases[] = {
        {"HDMI-1", two, 1},
        {"eDP-1", two, 0},
        {"", two, 0},
        {"DP-3", two, 0},                // unplugged: the primary
        {"HDMI-1", {two[0]}, 0},         // the remembered one went away
        {"HDMI-1", {two[1], two[0]}, 0}, // it became the primary
        {"hdmi-1", two, 0},              // names are exact
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remembered);
        EXPECT_EQ(DisplayLayout::choose(c.displays, c.remembered), c.chosen);
    }
}

} // namespace
