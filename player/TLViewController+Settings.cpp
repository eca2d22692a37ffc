// TLViewController: reading the settings domain into the player's places,
// and the rebuild when the settings change.
#include "player/TLViewController.h"

#include "common/TLBaseView.h"
#include "platform/base/SystemLog.h"
#include "platform/base/UserDefaults.h"
#include "platform/graphics/PointText.h"
#include "player/PlayerState.h"

namespace {

constexpr const char* kDefaultApp = "com.apple.Music";
constexpr gfx::Point kCentre{0.5, 0.5};

// The stored reference, or nothing when it cannot stand as one (a coordinate
// below 0 or not a finite number).
std::optional<gfx::Point> storedReference(const base::Value& stored, const std::string& key) {
    const std::string* text = stored.asString();
    if (!text) {
        base::log("Tunelet12: setting " + key + " is not point text; reading it as {0, 0}");
        return gfx::Point{0, 0};
    }
    // CGPointFromString reads "{nan, 0.5}" as (0, 0), flush top left, like any
    // text it does not understand. A damaged reference must not pin the player
    // to a corner it was never dragged to, so it counts as a negative one.
    PointTextReading reading = readPointText(*text);
    if (reading.namesNonFiniteCoordinate) {
        base::log("Tunelet12: setting " + key + " holds a coordinate that is not a number: " + *text);
        return std::nullopt;
    }
    gfx::Point p = reading.point;
    if (p.x < 0 || p.y < 0)
        return std::nullopt;
    return p;
}

std::string bundleIDOfFirstRecord(const base::Value& stored) {
    const base::Array* records = stored.asArray();
    if (!records || records->empty())
        return kDefaultApp;
    const base::Value* bundleID = records->front().find("bundleID");
    const std::string* text = bundleID ? bundleID->asString() : nullptr;
    if (bundleID && !text)
        base::log("Tunelet12: setting defaultApp names a bundleID that is not text");
    return text ? *text : std::string();
}

} // namespace

void TLViewController::loadPreferences() {
    preferences = base::UserDefaults::initWithSuiteName(kDomain);
    auto stored = [](const std::string& key) -> std::optional<base::Value> {
        return preferences ? preferences->objectForKey(key) : std::nullopt;
    };

    selectedHomePage = stored("selectedHomeScreenPage")
                           ? static_cast<int32_t>(preferences->integerForKey("selectedHomeScreenPage"))
                           : 1;
    setWantsHomeScreen(stored("addToHomescreen") ? preferences->boolForKey("addToHomescreen") : false);
    setMode(PresentationMode::NotShown);

    std::optional<gfx::Point> reference = kCentre;
    if (auto value = stored("tuneletCenterRef"))
        reference = storedReference(*value, "tuneletCenterRef");
    tuneletCenterRef = reference.value_or(kCentre);

    reference = tuneletCenterRef;
    if (auto value = stored("grabberCenterRef"))
        reference = storedReference(*value, "grabberCenterRef");
    grabberCenterRef = reference.value_or(tuneletCenterRef);

    tuneletScale = stored("tuneletScale") ? preferences->floatForKey("tuneletScale") : 1.0f;
    setGrabberScale((stored("grabberSize") ? preferences->floatForKey("grabberSize") : 30.0f) / 100.0f);
    setPlayerWantsOpening(false);
    setBackgroundColor(gfx::Color::clear());
    backgroundOpacity =
        (stored("backgroundOpacity") ? preferences->floatForKey("backgroundOpacity") : 100.0f) / 100.0f;
    darkDefaultImage = stored("darkDefaultImage") ? preferences->boolForKey("darkDefaultImage") : true;
    auto defaultApp = stored("defaultApp");
    setDefaultApp(defaultApp ? bundleIDOfFirstRecord(*defaultApp) : kDefaultApp);
}

void TLViewController::reloadTuneletViews() {
    reload();
    if (containerView) {
        const auto subviews = containerView->subviews();
        for (const auto& subview : subviews)
            subview->removeFromSuperview();
        containerView->removeFromSuperview();
        containerView.reset();
    }
    loadPreferences();
    loadPlayerViews();
    layoutHomeScreenBaseView();
    layoutTunelet();
    // The rebuild emptied the container; a hosted view that was shown comes back.
    if (isDisplayingApp_)
        showApp();
}
