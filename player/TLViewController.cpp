#include "player/TLViewController.h"

#include "platform/base/Bundle.h"
#include "platform/base/SystemLog.h"
#include "platform/base/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/PointText.h"
#include "platform/notify/notify.h"
#include "media/QVAppManager.h"
#include "platform/frontboard/FBScene.h"
#include "platform/frontboard/FBSceneHostManager.h"
#include "platform/frontboard/FBSceneHostWrapperView.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/springboard/SBApplication.h"
#include "controls/QVForceTouchGestureRecognizer.h"
#include "controls/QVVolumeSlider.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Application.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/Label.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/MarqueeLabel.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "player/PIUIImageView.h"
#include "player/PIWindow.h"
#include "common/TLBaseView.h"
#include "player/PlayerState.h"
#include "common/TLShellServices.h"

#include <cmath>
#include <cstdlib>
#include <mutex>
#include <string_view>

namespace {

constexpr const char* kArtworkBundle = "/Library/Application Support/Tunelet";
constexpr const char* kDefaultApp = "com.apple.Music";
constexpr gfx::Point kCentre{0.5, 0.5};
constexpr double kGrabberDuration = 0.3;
constexpr double kOpeningDuration = 0.2;
constexpr double kArtworkDissolveDuration = 0.4;
constexpr float kMinimumScale = 0.75f;
constexpr float kMaximumScale = 1.25f;
constexpr double kHostedHeightFraction = 0.9;
constexpr double kHostedCornerRadius = 18;
constexpr double kHostedAppDuration = 0.6;

bool containsRect(const gfx::Rect& outer, const gfx::Rect& inner) {
    return inner.origin.x >= outer.origin.x && inner.origin.y >= outer.origin.y &&
           inner.origin.x + inner.size.width <= outer.origin.x + outer.size.width &&
           inner.origin.y + inner.size.height <= outer.origin.y + outer.size.height;
}

// Pushes a frame that sticks out back against the edge it crossed (the top
// and left edges first).
gfx::Rect clampedInto(gfx::Rect frame, const gfx::Rect& room) {
    if (frame.origin.y < room.origin.y)
        frame.origin.y = 0;
    else if (frame.origin.y + frame.size.height > room.size.height)
        frame.origin.y = room.size.height - frame.size.height;
    if (frame.origin.x < room.origin.x)
        frame.origin.x = 0;
    else if (frame.origin.x + frame.size.width > room.size.width)
        frame.origin.x = room.size.width - frame.size.width;
    return frame;
}

// The inverse of layoutTunelet's placement. A container with no free room on
// an axis gives 0 there: the division would not give a number, and that
// would end up in the settings file.
gfx::Point centreReference(gfx::Point centre, gfx::Size size, gfx::Size room) {
    auto axis = [](double c, double extent, double roomExtent) {
        double free = std::floor(roomExtent - extent);
        return free > 0 ? std::ceil(c - extent * 0.5) / free : 0.0;
    };
    return {axis(centre.x, size.width, room.width), axis(centre.y, size.height, room.height)};
}

std::string_view trimmed(std::string_view s) {
    constexpr std::string_view space = " \t\n\r\f\v";
    size_t first = s.find_first_not_of(space);
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(space) - first + 1);
}

// CGPointFromString reads "{nan, 0.5}" as (0, 0), flush top left, like any
// text it does not understand. A damaged reference must not pin the player to
// a corner it was never dragged to, so such text is found here and treated
// like a negative reference.
bool namesNonFiniteCoordinate(std::string_view text) {
    text = trimmed(text);
    if (text.size() < 2 || text.front() != '{' || text.back() != '}')
        return false;
    std::string_view inner = text.substr(1, text.size() - 2);
    while (!inner.empty()) {
        size_t comma = inner.find(',');
        std::string field(trimmed(inner.substr(0, comma)));
        char* end = nullptr;
        double value = std::strtod(field.c_str(), &end);
        if (!field.empty() && end == field.c_str() + field.size() && !std::isfinite(value))
            return true;
        if (comma == std::string_view::npos)
            break;
        inner.remove_prefix(comma + 1);
    }
    return false;
}

// The stored reference, or nothing when it cannot stand as one (a coordinate
// below 0 or not a finite number).
std::optional<gfx::Point> storedReference(const base::Value& stored, const std::string& key) {
    const std::string* text = stored.asString();
    if (!text) {
        base::log("Tunelet12: setting " + key + " is not point text; reading it as {0, 0}");
        return gfx::Point{0, 0};
    }
    if (namesNonFiniteCoordinate(*text)) {
        base::log("Tunelet12: setting " + key + " holds a coordinate that is not a number: " + *text);
        return std::nullopt;
    }
    gfx::Point p = CGPointFromString(*text);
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

TLViewController::TLViewController() = default;
TLViewController::~TLViewController() = default;

std::shared_ptr<TLViewController> TLViewController::initWithHomeScreenView(std::shared_ptr<ui::View> homeScreenView) {
    registerWithRuntime();
    auto controller = std::make_shared<TLViewController>();
    if (!controller->init())
        return nullptr;

    // The controller lives as long as the shell; held weakly here so that a
    // controller the shell has replaced does not rebuild the shared container.
    int token = 0;
    std::weak_ptr<TLViewController> weak = controller;
    notify_register_dispatch(kPrefsChangedNotification, &token, base::Queue::main(), [weak](int) {
        if (auto self = weak.lock())
            self->reloadTuneletViews();
    });

    controller->setHomeScreenView(std::move(homeScreenView));
    controller->loadPreferences();
    controller->loadWindow();
    controller->loadPlayerViews();
    return controller;
}

void TLViewController::loadWindow() {
    window_ = std::make_shared<PIWindow>(ui::Screen::main().bounds());
    window_->setHidden(false);
}

void TLViewController::loadView() {
    QVMediaViewController::loadView();
    if (homeScreenView_)
        homeScreenView_->addSubview(view());
}

void TLViewController::viewWillLayoutSubviews() {
    layoutHomeScreenBaseView();
    if (mode_ == 2)
        layoutWindow();
    layoutContainerView();
    layoutTunelet();
    if (isDisplayingApp_)
        layoutAppView();
    NSLog("1234");
}

void TLViewController::layoutHomeScreenBaseView() {
    double statusBar = ui::Application::shared().statusBarFrame().size.height;
    gfx::Size page = homeScreenView_ ? homeScreenView_->frame().size : gfx::Size{};
    auto root = view();
    root->setFrame({page.width * selectedHomePage, -statusBar, page.width, page.height + statusBar});
    if (containerView)
        root->bringSubviewToFront(containerView);
}

void TLViewController::layoutWindow() {
    if (window_)
        window_->rotateToOrientation(ui::InterfaceOrientation(TLShellServices::frontInterfaceOrientation()), 0.3);
}

void TLViewController::layoutContainerView() {
    if (!containerView)
        return;
    if (auto parent = containerView->superview())
        containerView->setFrame(parent->bounds());
    containerView->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
    containerView->setTranslatesAutoresizingMaskIntoConstraints(true);
}

// Mode transitions (g = the grabber flag passed):
//
//   from     operation                        guard                          to
//   0, 2     addTuneletToHomeScreenAsGrabber  container present              1
//   1        addTuneletToHomeScreenAsGrabber  container and g != isGrabber   1 (form changes)
//   0, 1     addToSystemWideAsGrabber         -                              2
//   2        addToSystemWideAsGrabber         g != isGrabber                 2 (form changes)
//   any      removeFromSystemWide             wantsHomeScreen                as home screen with wantsGrabber
//   any      removeFromSystemWide             !wantsHomeScreen               0, at once
//   1        toggleTunelet                    -                              as system-wide, full
//   0, 2     toggleTunelet                    -                              as removeFromSystemWide
//
// The layout pass inside each animation still sees the previous mode.

void TLViewController::addTuneletToHomeScreenAsGrabber(bool grabber) {
    if (!containerView || (mode_ == 1 && grabber == isGrabber_))
        return;
    ui::View::animate(kPlacingDuration, [&] {
        view()->addSubview(containerView);
        showGrabber(grabber);
        viewWillLayoutSubviews();
    });
    mode_ = 1;
    if (isDisplayingApp_ && !grabber)
        hideApp();
}

void TLViewController::addToSystemWideAsGrabber(bool grabber) {
    if (mode_ == 2 && grabber == isGrabber_)
        return;
    ui::View::animate(kPlacingDuration, [&] {
        if (containerView && window_)
            window_->addSubview(containerView);
        showGrabber(grabber);
        viewWillLayoutSubviews();
    });
    if (isDisplayingApp_ && !grabber)
        hideApp();
    mode_ = 2;
}

void TLViewController::removeFromSystemWide() {
    if (wantsHomeScreen_) {
        addTuneletToHomeScreenAsGrabber(wantsGrabber_);
        return;
    }
    if (containerView)
        containerView->removeFromSuperview();
    mode_ = 0;
}

void TLViewController::toggleTunelet() {
    if (mode_ == 1)
        addToSystemWideAsGrabber(false);
    else
        removeFromSystemWide();
}

void TLViewController::loadPreferences() {
    preferences = base::UserDefaults::initWithSuiteName(kDomain);
    auto stored = [](const std::string& key) -> std::optional<base::Value> {
        return preferences ? preferences->objectForKey(key) : std::nullopt;
    };

    selectedHomePage = stored("selectedHomeScreenPage")
                           ? static_cast<int32_t>(preferences->integerForKey("selectedHomeScreenPage"))
                           : 1;
    setWantsHomeScreen(stored("addToHomescreen") ? preferences->boolForKey("addToHomescreen") : false);
    setMode(0);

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
    backgroundOpacity = (stored("backgroundOpacity") ? preferences->floatForKey("backgroundOpacity") : 100.0f) / 100.0f;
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

void TLViewController::loadPlayerViews() {
    if (!containerView)
        containerView = std::make_shared<TLBaseView>();

    tuneletView_ = std::make_shared<ui::View>(gfx::Rect{150, 350, 175, 175});
    tuneletView_->layer().setCornerRadius(16);
    tuneletView_->layer().setBorderWidth(1.5);
    tuneletView_->setClipsToBounds(false);
    containerView->addSubview(tuneletView_);

    backgroundView_ = std::make_shared<ui::View>(tuneletView_->bounds());
    backgroundView_->setBackgroundColor(backgroundColor_);
    backgroundView_->setUserInteractionEnabled(false);
    backgroundView_->layer().setCornerRadius(16);
    backgroundView_->layer().setBorderWidth(3);
    backgroundView_->setAlpha(backgroundOpacity);
    tuneletView_->addSubview(backgroundView_);

    auto slider = QVVolumeSlider::initWithFrame({14, 128.5, 147, 35});
    // Drawn above the artwork, which is added later and takes no touches.
    slider->layer().setZPosition(1);
    slider->setMinimumValue(0.0f);
    slider->setMaximumValue(1.0f);
    slider->setContinuous(true);
    setVolumeSlider(slider);
    tuneletView_->addSubview(slider);

    auto timeLabel = [this](gfx::Rect frame, ui::TextAlignment alignment) {
        auto label = std::make_shared<ui::Label>(frame);
        label->setBackgroundColor(std::nullopt);
        label->setTextAlignment(alignment);
        label->setFont(gfx::Font::named(".SFUIText-Medium", 12));
        tuneletView_->addSubview(label);
        return label;
    };
    currentPlaybackLabel_ = timeLabel({61.25, 17.5, 30, 26.25}, ui::TextAlignment::Left);
    durationLabel_ = timeLabel({128.625, 18.375, 35, 26.25}, ui::TextAlignment::Right);

    progressView = std::make_shared<ui::ProgressView>(ui::ProgressViewStyle::Default);
    progressView->setFrame({62.5, 44.625, 101.25, 8.75});
    progressView->setTrackTintColor(gfx::Color::black());
    progressView->setProgress(0.75);
    tuneletView_->addSubview(progressView);

    auto marquee = [this](gfx::Rect frame, const char* font, double size) {
        auto label = std::make_shared<ui::MarqueeLabel>(frame);
        label->setBackgroundColor(std::nullopt);
        label->setTextAlignment(ui::TextAlignment::Center);
        label->setFont(gfx::Font::named(font, size));
        label->setLabelSpacing(50);
        label->setPauseInterval(0);
        label->setRate(18);
        label->setFadeLength(2);
        label->setDirection(ui::MarqueeDirection::Left);
        tuneletView_->addSubview(label);
        return label;
    };
    songTitle_ = marquee({8.75, 61.25, 157.5, 26.25}, ".SFUIText-Semibold", 18);
    artistName_ = marquee({8.75, 96.25, 157.5, 26.25}, ".SFUIText", 16);

    musicCoverView_ = std::make_shared<PIUIImageView>(gfx::Rect{2.5, 2.5, 170, 170});
    musicCoverView_->setBackgroundColor(gfx::Color::black());
    musicCoverView_->layer().setCornerRadius(14);
    musicCoverView_->layer().setBorderColor(gfx::Color::black());
    musicCoverView_->layer().setBorderWidth(1);
    musicCoverView_->setClipsToBounds(true);
    musicCoverView_->setUserInteractionEnabled(false);
    musicCoverView_->setContentMode(ui::ContentMode::ScaleAspectFit);
    tuneletView_->addSubview(musicCoverView_);

    auto self = std::static_pointer_cast<TLViewController>(shared_from_this());
    std::shared_ptr<QVMediaViewController> media = self;
    std::shared_ptr<ui::GestureRecognizerDelegate> delegate = self;
    auto attach = [&](const std::shared_ptr<ui::GestureRecognizer>& recognizer, const char* name, bool delegated) {
        recognizer->setName(name);
        if (delegated)
            recognizer->setDelegate(delegate);
        tuneletView_->addGestureRecognizer(recognizer);
    };

    auto forceTouch = std::make_shared<QVForceTouchGestureRecognizer>();
    forceTouch->addTarget(self, &TLViewController::showOrHideApp);
    forceTouch->setMinimumForce(0.8);
    attach(forceTouch, "force touch", false);

    auto doubleTap = std::make_shared<ui::TapGestureRecognizer>();
    doubleTap->addTarget(self, &TLViewController::toggleGrabber);
    doubleTap->setNumberOfTapsRequired(2);
    attach(doubleTap, "double tap", true);

    auto singleTap = std::make_shared<ui::TapGestureRecognizer>();
    singleTap->addTarget(media, &QVMediaViewController::playOrPause);
    singleTap->setNumberOfTapsRequired(1);
    attach(singleTap, "single tap", true);

    auto pan = std::make_shared<ui::PanGestureRecognizer>();
    pan->addTarget(self, &TLViewController::moveTunelet);
    pan->setMinimumNumberOfTouches(1);
    pan->setMaximumNumberOfTouches(2);
    attach(pan, "pan", true);

    auto swipe = [&](unsigned direction, const char* name) {
        auto recognizer = std::make_shared<ui::SwipeGestureRecognizer>();
        recognizer->addTarget(self, &TLViewController::didSwipe);
        recognizer->setDirection(direction);
        recognizer->setNumberOfTouchesRequired(1);
        attach(recognizer, name, true);
        return recognizer;
    };
    upSwipe_ = swipe(ui::SwipeDirection::Up, "up swipe");
    rightSwipe_ = swipe(ui::SwipeDirection::Right, "right swipe");
    leftSwipe_ = swipe(ui::SwipeDirection::Left, "left swipe");
    downSwipe_ = swipe(ui::SwipeDirection::Down, "down swipe");

    twoFingerPinch_ = std::make_shared<ui::PinchGestureRecognizer>();
    twoFingerPinch_->addTarget(self, &TLViewController::scalePlayer);
    attach(twoFingerPinch_, "pinch", true);

    auto longPress = std::make_shared<ui::LongPressGestureRecognizer>();
    longPress->addTarget(self, &TLViewController::showOrHideApp);
    longPress->setNumberOfTouchesRequired(1);
    longPress->setMinimumPressDuration(0.5);
    attach(longPress, "long press", true);

    const auto& sliderRecognizer = slider->sliderRecognizer();
    if (sliderRecognizer)
        sliderRecognizer->setDelegate(delegate);

    pan->requireGestureRecognizerToFail(forceTouch);
    pan->requireGestureRecognizerToFail(rightSwipe_);
    pan->requireGestureRecognizerToFail(leftSwipe_);
    pan->requireGestureRecognizerToFail(upSwipe_);
    pan->requireGestureRecognizerToFail(downSwipe_);
    rightSwipe_->requireGestureRecognizerToFail(twoFingerPinch_);
    leftSwipe_->requireGestureRecognizerToFail(twoFingerPinch_);
    downSwipe_->requireGestureRecognizerToFail(twoFingerPinch_);
    upSwipe_->requireGestureRecognizerToFail(twoFingerPinch_);
    singleTap->requireGestureRecognizerToFail(longPress);
    longPress->requireGestureRecognizerToFail(pan);
    if (sliderRecognizer) {
        upSwipe_->requireGestureRecognizerToFail(sliderRecognizer);
        downSwipe_->requireGestureRecognizerToFail(sliderRecognizer);
    }
    singleTap->requireGestureRecognizerToFail(doubleTap);

    if (wantsHomeScreen_)
        addTuneletToHomeScreenAsGrabber(isGrabber_);
    layoutContainerView();
}

gfx::Point TLViewController::centerRef() const {
    return isGrabber_ ? grabberCenterRef : tuneletCenterRef;
}

float TLViewController::scale() const {
    return isGrabber_ ? grabberScale_ : tuneletScale;
}

void TLViewController::layoutTunelet() {
    if (!tuneletView_)
        return;
    double s = scale();
    tuneletView_->setTransform(gfx::AffineTransform::makeScale(s, s));
    auto parent = tuneletView_->superview();
    if (!parent)
        return;
    gfx::Size room = parent->bounds().size;
    gfx::Size size = tuneletView_->frame().size;
    gfx::Point ref = centerRef();
    tuneletView_->setCenter({std::floor(room.width - size.width) * ref.x + std::ceil(size.width * 0.5),
                             std::floor(room.height - size.height) * ref.y + std::ceil(size.height * 0.5)});
}

void TLViewController::toggleGrabber() {
    if (isGrabber_) {
        wantsGrabber_ = false;
        if (isDisplayingApp_)
            hideApp();
        showGrabber(false);
    } else {
        wantsGrabber_ = true;
        showGrabber(true);
    }
}

void TLViewController::showGrabber(bool grabber) {
    isGrabber_ = grabber;
    auto sliderRecognizer = volumeSlider() ? volumeSlider()->sliderRecognizer() : nullptr;
    for (const std::shared_ptr<ui::GestureRecognizer>& recognizer :
         {std::shared_ptr<ui::GestureRecognizer>(upSwipe_), std::shared_ptr<ui::GestureRecognizer>(downSwipe_),
          std::shared_ptr<ui::GestureRecognizer>(leftSwipe_), std::shared_ptr<ui::GestureRecognizer>(rightSwipe_),
          std::shared_ptr<ui::GestureRecognizer>(twoFingerPinch_),
          std::shared_ptr<ui::GestureRecognizer>(sliderRecognizer)})
        if (recognizer)
            recognizer->setEnabled(!grabber);
    if (grabber) {
        setPlayerOpen(false);
        ui::View::animate(kGrabberDuration, 0, ui::AnimationOption::CurveLinear, [this] { layoutTunelet(); });
    } else {
        ui::View::animate(kGrabberDuration, 0, ui::AnimationOption::CurveLinear, [this] {
            layoutTunelet();
            if (playerWantsOpening_)
                setPlayerOpen(true);
        });
    }
}

void TLViewController::setPlayerOpen(bool open) {
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    base::MainQueue::async([weak, open] {
        auto self = std::static_pointer_cast<TLViewController>(weak.lock());
        if (!self || !self->musicCoverView_)
            return;
        ui::View::animate(kOpeningDuration, 0, ui::AnimationOption::CurveLinear, [&self, open] {
            gfx::AffineTransform transform;
            if (open) {
                gfx::Size player = self->backgroundView_ ? self->backgroundView_->frame().size : gfx::Size{};
                transform = gfx::AffineTransform::makeScale(0.25, 0.25)
                                .concat(gfx::AffineTransform::makeTranslation(-(player.width * 0.5 - 33.25),
                                                                              -(player.height * 0.5 - 33.25)));
            }
            self->musicCoverView_->setTransform(transform);
        });
    });
}

void TLViewController::moveTunelet(ui::PanGestureRecognizer& recognizer) {
    auto player = recognizer.view();
    auto parent = player ? player->superview() : nullptr;
    if (!parent)
        return;
    gfx::Point t = recognizer.translationInView(parent.get());
    gfx::Rect room = parent->bounds();
    gfx::Rect moved = player->frame().offsetBy(t.x, t.y);
    if (!containsRect(room, moved))
        moved = clampedInto(moved, room);
    player->setFrame(moved);

    gfx::Point ref = centreReference(player->center(), moved.size, room.size);
    const char* key = isGrabber_ ? "grabberCenterRef" : "tuneletCenterRef";
    (isGrabber_ ? grabberCenterRef : tuneletCenterRef) = ref;
    if (preferences)
        preferences->setObject(key, base::Value(NSStringFromCGPoint(ref)));
    recognizer.setTranslation({0, 0}, parent.get());
    if (recognizer.state() == ui::GestureRecognizerState::Ended && preferences)
        preferences->synchronize();
}

void TLViewController::scalePlayer(ui::PinchGestureRecognizer& recognizer) {
    using State = ui::GestureRecognizerState;
    auto player = recognizer.view();
    auto parent = player ? player->superview() : nullptr;
    if (!parent)
        return;
    State state = recognizer.state();
    if (state == State::Began)
        lastScale_ = float(recognizer.scale());
    if (state == State::Began || state == State::Changed) {
        // The horizontal factor, not "transform.scale": that key averages in
        // the z factor of 1, and a bound checked against it would let the
        // player grow past 1.25.
        float current = float(player->layer().valueForKeyPath("transform.scale.x").value_or(1));
        float s = float(recognizer.scale());
        float f = 1 - (lastScale_ - s);
        if (!(f < kMaximumScale / current))
            f = kMaximumScale / current;
        if (!(f > kMinimumScale / current))
            f = kMinimumScale / current;
        std::weak_ptr<ui::View> weakPlayer = player;
        base::MainQueue::async([weakPlayer, f] {
            if (auto view = weakPlayer.lock())
                view->setTransform(view->transform().scaled(f, f));
        });
        player->setFrame(clampedInto(player->frame(), parent->bounds()));
        lastScale_ = s;
        // The scale the player shows once the step above has run, so that a
        // layout right after the gesture does not take the last step back.
        tuneletScale = float(player->transform().a * f);
        if (preferences)
            preferences->setFloat("tuneletScale", tuneletScale);
    }
    if (state == State::Ended && preferences)
        preferences->synchronize();
}

void TLViewController::didSwipe(ui::SwipeGestureRecognizer& recognizer) {
    switch (recognizer.direction()) {
    case ui::SwipeDirection::Right:
        previous();
        break;
    case ui::SwipeDirection::Left:
        next();
        break;
    case ui::SwipeDirection::Up:
        setPlayerOpen(true);
        playerWantsOpening_ = true;
        break;
    case ui::SwipeDirection::Down:
        setPlayerOpen(false);
        playerWantsOpening_ = false;
        break;
    default:
        break;
    }
}

void TLViewController::showOrHideApp(ui::GestureRecognizer& recognizer) {
    if (recognizer.state() != ui::GestureRecognizerState::Began)
        return;
    auto app = nowPlayingApp();
    auto process = app ? app->processState() : nullptr;
    if (process && process->isRunning())
        toggleApp();
    else
        QVAppManager::sharedInstance()->openApp(app, false);
}

bool TLViewController::gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
    ui::GestureRecognizer& recognizer, ui::GestureRecognizer& other) {
    return !dynamic_cast<QVForceTouchGestureRecognizer*>(&recognizer) &&
           !dynamic_cast<QVForceTouchGestureRecognizer*>(&other);
}

bool TLViewController::gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer&, const ui::Touch&) {
    return true;
}

bool TLViewController::gestureRecognizerShouldBeRequiredToFailByGestureRecognizer(ui::GestureRecognizer& recognizer,
                                                                                 ui::GestureRecognizer& other) {
    auto view = recognizer.view();
    if (!view || !view->superview())
        return false;
    // A recogniser with no view is outside the player too.
    auto otherView = other.view();
    return !otherView || !otherView->isDescendantOfView(view.get());
}

void TLViewController::danceForSong(const std::string& title) {
    if (title != "Harlem Shake" || !tuneletView_)
        return;
    gfx::Point centre = tuneletView_->center();
    auto dance = ui::BasicAnimation::animationWithKeyPath("position");
    dance->setFromValue(gfx::Point{centre.x - 30, centre.y - 30});
    dance->setToValue(gfx::Point{centre.x + 30, centre.y + 30});
    dance->setDuration(0.05);
    dance->setAutoreverses(true);
    dance->setRepeatCount(16);
    tuneletView_->layer().addAnimation(dance, "position");
}

void TLViewController::songUpdateWithName(const std::string& name, const std::string& artist,
                                          std::shared_ptr<const gfx::Image> artwork, const ColorScheme& colorScheme) {
    QVMediaViewController::songUpdateWithName(name, artist, artwork, colorScheme);
    danceForSong(name);
    // The model always gives two colours; anything shorter is drawn black on white.
    gfx::Color c0 = colorScheme.empty() ? gfx::Color::white() : colorScheme[0];
    gfx::Color c1 = colorScheme.size() < 2 ? gfx::Color::black() : colorScheme[1];
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    base::MainQueue::async([weak, name, artist, artwork, c0, c1] {
        auto self = std::static_pointer_cast<TLViewController>(weak.lock());
        if (!self || !self->musicCoverView_)
            return;
        ui::View::transition(self->musicCoverView_, kArtworkDissolveDuration,
                             ui::AnimationOption::TransitionCrossDissolve, [&] {
                                 self->songTitle_->setText(name);
                                 self->artistName_->setText(artist);
                                 self->musicCoverView_->setImage(artwork);
                                 if (progressView)
                                     progressView->setProgressTintColor(c1);
                                 self->tuneletView_->layer().setBorderColor(c0);
                                 self->songTitle_->setTextColor(c1);
                                 self->artistName_->setTextColor(c1);
                                 self->backgroundView_->layer().setBorderColor(c1);
                                 self->backgroundView_->setBackgroundColor(c0);
                                 self->musicCoverView_->layer().setBorderColor(c0);
                                 self->currentPlaybackLabel_->setTextColor(c1);
                                 self->durationLabel_->setTextColor(c1);
                                 if (auto slider = self->volumeSlider())
                                     slider->updateThumbColor(c1);
                             });
    });
}

void TLViewController::updateSongLength(const std::string& length, const std::string& elapsedTime,
                                        double elapsedPercentage) {
    QVMediaViewController::updateSongLength(length, elapsedTime, elapsedPercentage);
    if (currentPlaybackLabel_)
        currentPlaybackLabel_->setText(elapsedTime);
    if (durationLabel_)
        durationLabel_->setText(length);
    if (progressView)
        progressView->setProgress(float(elapsedPercentage));
}

void TLViewController::toggleApp() {
    if (isDisplayingApp_) {
        showGrabber(wantsGrabber_);
        hideApp();
    } else {
        showGrabber(true);
        showApp();
    }
}

void TLViewController::showApp() {
    auto app = nowPlayingApp();
    QVAppManager::sharedInstance()->setApp(app, false);
    auto scene = app ? app->mainScene() : nullptr;
    sceneHostManager_ = scene ? scene->hostManager() : nullptr;
    hostView_ = sceneHostManager_ ? sceneHostManager_->hostViewForRequester(kHostRequester, true) : nullptr;
    if (hostView_) {
        hostView_->layer().setCornerRadius(kHostedCornerRadius);
        hostView_->setClipsToBounds(true);
        hostView_->setBackgroundColor(std::nullopt);
        hostView_->setUserInteractionEnabled(false);
    }
    layoutAppView();
    ui::View::animate(kHostedAppDuration, 0, ui::AnimationOption::CurveLinear, [this] {
        if (!containerView || !hostView_)
            return;
        containerView->addSubview(hostView_);
        containerView->bringSubviewToFront(tuneletView_);
        if (const auto& inner = hostView_->hostContainerView())
            inner->setTransform(gfx::AffineTransform());
    });
    isDisplayingApp_ = true;
}

void TLViewController::layoutAppView() {
    if (!containerView || !hostView_)
        return;
    float s = float(containerView->bounds().size.height / hostView_->bounds().size.height * kHostedHeightFraction);
    hostView_->setTransform(gfx::AffineTransform::makeScale(s, s));
    gfx::Size room = containerView->frame().size;
    hostView_->setCenter({room.width * 0.5, room.height * 0.5});
}

void TLViewController::hideApp() {
    ui::View::animate(kHostedAppDuration, 0, ui::AnimationOption::CurveLinear, [this] {
        if (!hostView_)
            return;
        hostView_->setTransform(gfx::AffineTransform());
        hostView_->layer().setCornerRadius(0);
        hostView_->setClipsToBounds(false);
        if (auto parent = hostView_->superview())
            hostView_->setCenter(parent->center());
    });
    if (sceneHostManager_)
        sceneHostManager_->disableHostingForRequester(kHostRequester);
    auto manager = QVAppManager::sharedInstance();
    auto app = nowPlayingApp();
    manager->setApp(app, manager->currentApp() != app);
    isDisplayingApp_ = false;
}

void TLViewController::registerWithRuntime() {
    static std::once_flag once;
    std::call_once(once, [] {
        rt::Class* cls = rt::ClassRegistry::shared().registerClass<TLViewController>("TLViewController");
        if (!cls)
            return;
        using C = TLViewController;
        auto value = [cls](const std::string& name, std::function<base::Value(const C&)> get) {
            cls->addProperty<C>(name, [get](const C& c) -> rt::PropertyValue { return get(c); });
        };
        auto object = [cls](const std::string& name, std::function<std::shared_ptr<ui::View>(const C&)> get) {
            cls->addProperty<C>(name, [get](const C& c) -> rt::PropertyValue { return std::any(get(c)); });
        };
        value("mode", [](const C& c) { return base::Value(c.mode()); });
        value("isGrabber", [](const C& c) { return base::Value(c.isGrabber()); });
        value("wantsGrabber", [](const C& c) { return base::Value(c.wantsGrabber()); });
        value("wantsHomeScreen", [](const C& c) { return base::Value(c.wantsHomeScreen()); });
        value("playerWantsOpening", [](const C& c) { return base::Value(c.playerWantsOpening()); });
        value("isDisplayingApp", [](const C& c) { return base::Value(c.isDisplayingApp()); });
        value("grabberScale", [](const C& c) { return base::Value(double(c.grabberScale())); });
        value("defaultApp", [](const C& c) { return base::Value(c.defaultApp()); });
        value("nowPlayingApp", [](const C& c) {
            auto app = c.nowPlayingApp();
            return app ? base::Value(app->bundleIdentifier()) : base::Value();
        });
        value("selectedHomePage", [](const C&) { return base::Value(int64_t(selectedHomePage)); });
        value("tuneletCenterRef", [](const C&) { return base::Value(NSStringFromCGPoint(tuneletCenterRef)); });
        value("grabberCenterRef", [](const C&) { return base::Value(NSStringFromCGPoint(grabberCenterRef)); });
        value("tuneletScale", [](const C&) { return base::Value(double(tuneletScale)); });
        value("backgroundOpacity", [](const C&) { return base::Value(double(backgroundOpacity)); });
        value("darkDefaultImage", [](const C&) { return base::Value(darkDefaultImage); });
        // The root view is read without loading it: a dump must not change the view tree.
        object("view", [](const C& c) { return c.isViewLoaded() ? const_cast<C&>(c).view() : nullptr; });
        object("window", [](const C& c) { return c.window(); });
        object("containerView", [](const C&) { return std::shared_ptr<ui::View>(containerView); });
        object("homeScreenView", [](const C& c) { return c.homeScreenView(); });
        object("hostView", [](const C& c) { return std::shared_ptr<ui::View>(c.hostView()); });
        value("isHostingApp", [](const C& c) {
            auto manager = c.sceneHostManager();
            return base::Value(manager && manager->isHostingForRequester(kHostRequester));
        });
        object("tuneletView", [](const C& c) { return c.tuneletView(); });
        object("backgroundView", [](const C& c) { return c.backgroundView(); });
        object("artistName", [](const C& c) { return std::shared_ptr<ui::View>(c.artistName()); });
        object("songTitle", [](const C& c) { return std::shared_ptr<ui::View>(c.songTitle()); });
        object("musicCoverView", [](const C& c) { return std::shared_ptr<ui::View>(c.musicCoverView()); });
        object("currentPlaybackLabel",
               [](const C& c) { return std::shared_ptr<ui::View>(c.currentPlaybackLabel()); });
        object("durationLabel", [](const C& c) { return std::shared_ptr<ui::View>(c.durationLabel()); });
        object("volumeSlider", [](const C& c) { return std::shared_ptr<ui::View>(c.volumeSlider()); });
        object("progressView", [](const C&) { return std::shared_ptr<ui::View>(progressView); });
        value("lastScale", [](const C& c) { return base::Value(double(c.lastScale())); });
        value("centerRef", [](const C& c) { return base::Value(NSStringFromCGPoint(c.centerRef())); });
        value("scale", [](const C& c) { return base::Value(double(c.scale())); });
        auto recognizer = [cls](const std::string& name,
                                std::function<std::shared_ptr<ui::GestureRecognizer>(const C&)> get) {
            cls->addProperty<C>(name, [get](const C& c) -> rt::PropertyValue { return std::any(get(c)); });
        };
        recognizer("upSwipe", [](const C& c) { return c.upSwipe(); });
        recognizer("downSwipe", [](const C& c) { return c.downSwipe(); });
        recognizer("leftSwipe", [](const C& c) { return c.leftSwipe(); });
        recognizer("rightSwipe", [](const C& c) { return c.rightSwipe(); });
        recognizer("twoFingerPinch", [](const C& c) { return c.twoFingerPinch(); });
    });
}

std::shared_ptr<const gfx::Image> TLViewController::defaultAlbumImage() const {
    auto bundle = base::Bundle::withPath(kArtworkBundle);
    if (!bundle)
        return nullptr;
    return gfx::Image::named(darkDefaultImage ? "defaultArtworkDark" : "defaultArtworkLight", *bundle,
                             ui::Screen::main().scale());
}
