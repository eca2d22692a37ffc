/*
 * Checks how stored preferences become the player's state. A table stores one set of values per
 * row, creates a controller from it and compares every resulting setting, defaults included.
 * Further tests call loadPreferences again on a live controller, and post the change notification,
 * which reloads and also rebuilds the container. Part of the state is read from the controller and
 * part from shared names such as tuneletCenterRef and preferences.
 */
#include "PlayerFixture.h"

#include "platform/notify/notify.h"

#include <cmath>

namespace {

// The defaults are what an empty domain yields. A row names only what its stored values change,
// and the rest is still compared, so a key that disturbs another setting fails too.
struct Expected {
    int32_t page = 1;
    bool homeScreen = false;
    gfx::Point tunelet{0.5, 0.5};
    gfx::Point grabber{0.5, 0.5};
    float scale = 1.0f;
    // Stored as a percentage and held as a factor: a grabberSize of 50 becomes 0.5, and 250
    // becomes 2.5 without clamping.
    float grabberScale = 0.3f;
    float opacity = 1.0f;
    bool dark = true;
    std::string defaultApp = "com.apple.Music";
};

struct SettingsCase {
    const char* name;
    base::Dictionary stored;
    Expected expected;
};

base::Value record(const char* bundleID) {
    return base::Dictionary{{"bundleID", bundleID}, {"displayName", "x"}};
}

// One bad coordinate discards the whole point: "{-0.1, 0.7}" gives {0.5, 0.5}, not {0.5, 0.7}. A
// bad or absent grabber point takes the player's final point rather than the centre, so {0.2, 0.9}
// with "{1.3, -2}" gives {0.2, 0.9} for both. Text that does not parse reads as {0, 0}, which is
// not negative and is therefore kept. An empty defaultApp list falls back to the default, but a
// first record without bundleID does not.
const SettingsCase kCases[] = {
    {"empty domain", {}, {}},
    {"negative reference falls back to the centre, grabber copies it",
     {{"tuneletCenterRef", "{-0.1, 0.7}"}},
     {}},
    {"damaged grabber reference copies the player's",
     {{"tuneletCenterRef", "{0.2, 0.9}"}, {"grabberCenterRef", "{1.3, -2}"}},
     {.tunelet = {0.2, 0.9}, .grabber = {0.2, 0.9}}},
    {"above 1 is kept", {{"tuneletCenterRef", "{1.3, 0.4}"}}, {.tunelet = {1.3, 0.4}, .grabber = {1.3, 0.4}}},
    {"not a number is treated as negative", {{"tuneletCenterRef", "{nan, 0.5}"}}, {}},
    {"infinite grabber coordinate copies the player's",
     {{"tuneletCenterRef", "{0.1, 0.2}"}, {"grabberCenterRef", "{0.3, inf}"}},
     {.tunelet = {0.1, 0.2}, .grabber = {0.1, 0.2}}},
    {"unparsable text is flush top left",
     {{"tuneletCenterRef", "left"}},
     {.tunelet = {0, 0}, .grabber = {0, 0}}},
    {"grabber of its own", {{"grabberCenterRef", "{0.9, 0.1}"}}, {.grabber = {0.9, 0.1}}},
    {"percentages", {{"grabberSize", 50}, {"backgroundOpacity", 0}}, {.grabberScale = 0.5f, .opacity = 0.0f}},
    {"percentages out of range are kept",
     {{"grabberSize", 250.0}, {"backgroundOpacity", -10}},
     {.grabberScale = 2.5f, .opacity = -0.1f}},
    {"plain values",
     {{"selectedHomeScreenPage", 2},
      {"addToHomescreen", true},
      {"tuneletScale", 1.5},
      {"darkDefaultImage", false}},
     {.page = 2, .homeScreen = true, .scale = 1.5f, .dark = false}},
    {"first of two records",
     {{"defaultApp", base::Array{record("com.demo.radio"), record("com.demo.other")}}},
     {.defaultApp = "com.demo.radio"}},
    {"empty list", {{"defaultApp", base::Array{}}}, {}},
    {"record without bundleID",
     {{"defaultApp", base::Array{base::Dictionary{{"displayName", "x"}}}}},
     {.defaultApp = ""}},
};

} // namespace

using TLSettingsTest = PlayerFixture;

TEST_F(TLSettingsTest, EveryKeyReachesItsPlaceWithDefaultsAndNormalisation) {
    for (const SettingsCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // Removes what the previous row stored; rows that leave keys out rely on those keys being
        // absent.
        std::filesystem::remove_all(root / "var");
        auto controller = makeController(c.stored);
        ASSERT_TRUE(controller);
        const Expected& e = c.expected;
        EXPECT_EQ(selectedHomePage, e.page);
        EXPECT_EQ(controller->wantsHomeScreen(), e.homeScreen);
        EXPECT_EQ(tuneletCenterRef, e.tunelet);
        EXPECT_EQ(grabberCenterRef, e.grabber);
        EXPECT_FLOAT_EQ(tuneletScale, e.scale);
        EXPECT_FLOAT_EQ(controller->grabberScale(), e.grabberScale);
        EXPECT_FLOAT_EQ(backgroundOpacity, e.opacity);
        EXPECT_EQ(darkDefaultImage, e.dark);
        EXPECT_EQ(controller->defaultApp(), e.defaultApp);
        // These are the two coordinates that the "{nan, 0.5}" and "{0.3, inf}" rows damage, the
        // player's x and the grabber's y.
        EXPECT_TRUE(std::isfinite(tuneletCenterRef.x) && std::isfinite(grabberCenterRef.y));
    }
}

TEST_F(TLSettingsTest, EveryLoadResetsModeOpeningAndColourAndMakesANewStore) {
    auto controller = makeController({{"addToHomescreen", true}});
    controller->setPlayerWantsOpening(true);
    controller->setBackgroundColor(gfx::Color::white());
    auto firstStore = preferences;
    // Without this start the NotShown below would prove nothing.
    ASSERT_EQ(controller->mode(), PresentationMode::HomeScreen);

    controller->loadPreferences();
    // The setting is still on, yet the mode is NotShown: loading only resets the mode, and going
    // back to the home screen is a separate step that creation and the change notification take.
    EXPECT_EQ(controller->mode(), PresentationMode::NotShown);
    EXPECT_FALSE(controller->playerWantsOpening());
    EXPECT_EQ(controller->backgroundColor(), gfx::Color::clear());
    EXPECT_NE(preferences, firstStore);
}

TEST_F(TLSettingsTest, TheGrabberFormSurvivesALoad) {
    auto controller = makeController();
    // Set on the controller and not stored, so a load that reset the form or took it from the
    // store would show up as false.
    controller->setIsGrabber(true);
    controller->setWantsGrabber(true);
    controller->loadPreferences();
    EXPECT_TRUE(controller->isGrabber());
    EXPECT_TRUE(controller->wantsGrabber());
}

// A settings change ends the system-wide presentation: home screen when the
// setting is on, not shown when off; the container is a new one.
TEST_F(TLSettingsTest, ChangeNotificationInSystemWideModeRebuildsFromFreshSettings) {
    for (bool homeScreenAfter : {true, false}) {
        SCOPED_TRACE(homeScreenAfter);
        // Starts with the opposite of the later setting, so the final mode can only come from the
        // value read afresh.
        auto controller = makeController({{"addToHomescreen", !homeScreenAfter}});
        controller->addToSystemWideAsGrabber(false);
        ASSERT_EQ(controller->mode(), PresentationMode::SystemWide);
        // Holding the old container keeps it alive, so its superview can still be checked and its
        // address cannot be reused by the new one.
        auto oldContainer = containerView;

        storeSettings({{"addToHomescreen", homeScreenAfter}, {"grabberSize", 40}});
        ASSERT_EQ(notify_post(TLViewController::kPrefsChangedNotification), NOTIFY_STATUS_OK);
        // The handler has to run on the main loop before anything is checked.
        base::RunLoop::main().runUntilIdle();

        EXPECT_FLOAT_EQ(controller->grabberScale(), 0.4f);
        EXPECT_EQ(controller->mode(),
                  homeScreenAfter ? PresentationMode::HomeScreen : PresentationMode::NotShown);
        ASSERT_TRUE(containerView);
        EXPECT_NE(containerView, oldContainer);
        EXPECT_EQ(oldContainer->superview(), nullptr);
        EXPECT_EQ(containerView->superview(), homeScreenAfter ? controller->view() : nullptr);
        EXPECT_TRUE(controller->window()->subviews().empty());
        // The controller is released before containerView; left to the end of the pass, it would
        // outlive the container.
        tuneletViewController = nullptr;
        controller.reset();
        containerView.reset();
    }
}
