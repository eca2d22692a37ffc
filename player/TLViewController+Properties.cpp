// TLViewController: the class as the runtime knows it, with the properties a
// dump reads, in the order it lists them.
#include "player/TLViewController.h"

#include "common/TLBaseView.h"
#include "controls/QVVolumeSlider.h"
#include "platform/frontboard/FBSceneHostManager.h"
#include "platform/frontboard/FBSceneHostWrapperView.h"
#include "platform/graphics/PointText.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/springboard/SBApplication.h"
#include "platform/ui/Label.h"
#include "platform/ui/MarqueeLabel.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "player/PIUIImageView.h"
#include "player/PIWindow.h"
#include "player/PlayerState.h"

#include <any>
#include <mutex>

namespace {

using C = TLViewController;

// Converts to shared_ptr<ui::View> before wrapping, so labels, sliders and plain views all come
// out of the std::any under one type; any_cast matches the exact type and would not find a base
// pointer inside a derived one. A null view still yields an any that holds a value, namely a null
// pointer.
rt::PropertyValue view(std::shared_ptr<ui::View> view) {
    return std::any(std::move(view));
}

// Same wrapping for recognisers: a reader casts to shared_ptr<ui::GestureRecognizer>, whatever the
// concrete kind.
rt::PropertyValue recognizer(std::shared_ptr<ui::GestureRecognizer> recognizer) {
    return std::any(std::move(recognizer));
}

// Gives the point as text, in the same form moveTunelet writes to the settings, so a dumped
// reference can be compared directly with a stored one.
rt::PropertyValue point(gfx::Point p) {
    return base::Value(NSStringFromCGPoint(p));
}

// One row per property. Rows about process-wide values from PlayerState.h ignore the controller
// argument, so they read the same for any instance. Floats are widened to double before they
// become a Value, so a scale such as 0.3f shows the float's rounding rather than an exact 0.3.
const struct {
    const char* name;
    // A plain function pointer, so the lambdas cannot capture anything. Each must return exactly
    // rt::PropertyValue: rows that build a base::Value spell out that return type, since the
    // deduced one would not convert to this pointer.
    rt::PropertyValue (*get)(const C&);
} kProperties[] = {
    {"mode", [](const C& c) -> rt::PropertyValue { return base::Value(static_cast<int64_t>(c.mode())); }},
    {"isGrabber", [](const C& c) -> rt::PropertyValue { return base::Value(c.isGrabber()); }},
    {"wantsGrabber", [](const C& c) -> rt::PropertyValue { return base::Value(c.wantsGrabber()); }},
    {"wantsHomeScreen", [](const C& c) -> rt::PropertyValue { return base::Value(c.wantsHomeScreen()); }},
    {"playerWantsOpening",
     [](const C& c) -> rt::PropertyValue { return base::Value(c.playerWantsOpening()); }},
    {"isDisplayingApp", [](const C& c) -> rt::PropertyValue { return base::Value(c.isDisplayingApp()); }},
    {"grabberScale", [](const C& c) -> rt::PropertyValue { return base::Value(double(c.grabberScale())); }},
    {"defaultApp", [](const C& c) -> rt::PropertyValue { return base::Value(c.defaultApp()); }},
    {"nowPlayingApp",
     [](const C& c) -> rt::PropertyValue {
         auto app = c.nowPlayingApp();
         // With no playing app the property is still listed, but with an empty Value instead of a
         // bundle identifier.
         return app ? base::Value(app->bundleIdentifier()) : base::Value();
     }},
    {"selectedHomePage",
     [](const C&) -> rt::PropertyValue { return base::Value(int64_t(selectedHomePage)); }},
    {"tuneletCenterRef", [](const C&) { return point(tuneletCenterRef); }},
    {"grabberCenterRef", [](const C&) { return point(grabberCenterRef); }},
    {"tuneletScale", [](const C&) -> rt::PropertyValue { return base::Value(double(tuneletScale)); }},
    {"backgroundOpacity",
     [](const C&) -> rt::PropertyValue { return base::Value(double(backgroundOpacity)); }},
    {"darkDefaultImage", [](const C&) -> rt::PropertyValue { return base::Value(darkDefaultImage); }},
    // The root view is read without loading it: a dump must not change the view tree.
    {"view", [](const C& c) { return view(c.isViewLoaded() ? const_cast<C&>(c).view() : nullptr); }},
    {"window", [](const C& c) { return view(c.window()); }},
    {"containerView", [](const C&) { return view(containerView); }},
    {"homeScreenView", [](const C& c) { return view(c.homeScreenView()); }},
    {"hostView", [](const C& c) { return view(c.hostView()); }},
    {"isHostingApp",
     [](const C& c) -> rt::PropertyValue {
         // No scene host manager reads as false. With one, the answer concerns only hosting under
         // this controller's own requester name, not hosting asked for by others.
         auto manager = c.sceneHostManager();
         return base::Value(manager && manager->isHostingForRequester(C::kHostRequester));
     }},
    {"tuneletView", [](const C& c) { return view(c.tuneletView()); }},
    {"backgroundView", [](const C& c) { return view(c.backgroundView()); }},
    {"artistName", [](const C& c) { return view(c.artistName()); }},
    {"songTitle", [](const C& c) { return view(c.songTitle()); }},
    {"musicCoverView", [](const C& c) { return view(c.musicCoverView()); }},
    {"currentPlaybackLabel", [](const C& c) { return view(c.currentPlaybackLabel()); }},
    {"durationLabel", [](const C& c) { return view(c.durationLabel()); }},
    {"volumeSlider", [](const C& c) { return view(c.volumeSlider()); }},
    {"progressView", [](const C&) { return view(progressView); }},
    {"lastScale", [](const C& c) -> rt::PropertyValue { return base::Value(double(c.lastScale())); }},
    {"centerRef", [](const C& c) { return point(c.centerRef()); }},
    {"scale", [](const C& c) -> rt::PropertyValue { return base::Value(double(c.scale())); }},
    {"upSwipe", [](const C& c) { return recognizer(c.upSwipe()); }},
    {"downSwipe", [](const C& c) { return recognizer(c.downSwipe()); }},
    {"leftSwipe", [](const C& c) { return recognizer(c.leftSwipe()); }},
    {"rightSwipe", [](const C& c) { return recognizer(c.rightSwipe()); }},
    {"twoFingerPinch", [](const C& c) { return recognizer(c.twoFingerPinch()); }},
};

} // namespace

// Later calls do nothing, so this may be called repeatedly and from several threads; a concurrent
// caller waits until the first has finished adding the properties.
void TLViewController::registerWithRuntime() {
    static std::once_flag once;
    std::call_once(once, [] {
        rt::Class* cls = rt::ClassRegistry::shared().registerClass<TLViewController>("TLViewController");
        // Returning here still counts as a completed call_once, so a refused registration is not
        // tried again in this process.
        if (!cls)
            return;
        for (const auto& property : kProperties)
            cls->addProperty<C>(property.name, property.get);
    });
}
