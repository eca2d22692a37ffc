// TLViewController: the player's views, its ten recognisers and who waits for whom.
#include "player/TLViewController.h"

#include "common/TLBaseView.h"
#include "controls/QVForceTouchGestureRecognizer.h"
#include "controls/QVVolumeSlider.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/MarqueeLabel.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "player/PIUIImageView.h"
#include "player/PlayerState.h"

#include <map>
#include <string>
#include <utility>

namespace {

using Recognizer = std::shared_ptr<ui::GestureRecognizer>;
using Controller = std::shared_ptr<TLViewController>;

// The four swipes share one handler; didSwipe tells them apart by reading the recogniser's
// direction, so the direction set here decides the action.
Recognizer swipe(const Controller& self, unsigned direction) {
    auto recognizer = std::make_shared<ui::SwipeGestureRecognizer>();
    recognizer->addTarget(self, &TLViewController::didSwipe);
    recognizer->setDirection(direction);
    recognizer->setNumberOfTouchesRequired(1);
    return recognizer;
}

// The ten recognisers, in the order the player's view holds them; all but
// the firm press ask the controller as their delegate.
const struct {
    // Also the key by which kWaits and loadPlayerRecognizers find the recogniser, so a renamed
    // entry must be renamed in those places too.
    const char* name;
    // When false, the controller's delegate answers are not asked on this recogniser's behalf.
    bool delegated;
    Recognizer (*make)(const Controller& self);
} kRecognizers[] = {
    {"force touch", false,
     [](const Controller& self) -> Recognizer {
         auto recognizer = std::make_shared<QVForceTouchGestureRecognizer>();
         // The same action as the long press below, giving two ways to show or hide the app.
         recognizer->addTarget(self, &TLViewController::showOrHideApp);
         recognizer->setMinimumForce(0.8);
         return recognizer;
     }},
    {"double tap", true,
     [](const Controller& self) -> Recognizer {
         auto recognizer = std::make_shared<ui::TapGestureRecognizer>();
         recognizer->addTarget(self, &TLViewController::toggleGrabber);
         recognizer->setNumberOfTapsRequired(2);
         return recognizer;
     }},
    {"single tap", true,
     [](const Controller& self) -> Recognizer {
         auto recognizer = std::make_shared<ui::TapGestureRecognizer>();
         // The target is passed as the base class pointer so that it matches the class of the
         // member function, playOrPause.
         recognizer->addTarget(std::shared_ptr<QVMediaViewController>(self),
                               &QVMediaViewController::playOrPause);
         recognizer->setNumberOfTapsRequired(1);
         return recognizer;
     }},
    {"pan", true,
     [](const Controller& self) -> Recognizer {
         auto recognizer = std::make_shared<ui::PanGestureRecognizer>();
         recognizer->addTarget(self, &TLViewController::moveTunelet);
         recognizer->setMinimumNumberOfTouches(1);
         recognizer->setMaximumNumberOfTouches(2);
         return recognizer;
     }},
    {"up swipe", true, [](const Controller& self) { return swipe(self, ui::SwipeDirection::Up); }},
    {"right swipe", true, [](const Controller& self) { return swipe(self, ui::SwipeDirection::Right); }},
    {"left swipe", true, [](const Controller& self) { return swipe(self, ui::SwipeDirection::Left); }},
    {"down swipe", true, [](const Controller& self) { return swipe(self, ui::SwipeDirection::Down); }},
    {"pinch", true,
     [](const Controller& self) -> Recognizer {
         auto recognizer = std::make_shared<ui::PinchGestureRecognizer>();
         recognizer->addTarget(self, &TLViewController::scalePlayer);
         return recognizer;
     }},
    {"long press", true,
     [](const Controller& self) -> Recognizer {
         auto recognizer = std::make_shared<ui::LongPressGestureRecognizer>();
         recognizer->addTarget(self, &TLViewController::showOrHideApp);
         recognizer->setNumberOfTouchesRequired(1);
         recognizer->setMinimumPressDuration(0.5);
         return recognizer;
     }},
};

// Who waits for whom: the first begins only once the second has failed.
// "slider" is the volume slider's own recogniser, which may be absent.
constexpr std::pair<const char*, const char*> kWaits[] = {
    {"pan", "force touch"},   {"pan", "right swipe"},       {"pan", "left swipe"},   {"pan", "up swipe"},
    {"pan", "down swipe"},    {"right swipe", "pinch"},     {"left swipe", "pinch"}, {"down swipe", "pinch"},
    {"up swipe", "pinch"},    {"single tap", "long press"}, {"long press", "pan"},   {"up swipe", "slider"},
    {"down swipe", "slider"}, {"single tap", "double tap"},
};

} // namespace

// Builds a fresh player into the container. Settings must be loaded first, since the background
// colour, opacity and home-screen choice are read here. An existing container is reused without
// being emptied, so a rebuild has to clear it beforehand, as reloadTuneletViews does; otherwise a
// second player would join the first.
void TLViewController::loadPlayerViews() {
    if (!containerView)
        containerView = std::make_shared<TLBaseView>();

    // The origin is provisional, as layoutTunelet sets the centre from the stored reference. The
    // 175 by 175 size matters more: the frames below are written in its coordinates, and scaling
    // is done by the transform instead of by resizing them.
    tuneletView_ = std::make_shared<ui::View>(gfx::Rect{150, 350, 175, 175});
    tuneletView_->layer().setCornerRadius(16);
    tuneletView_->layer().setBorderWidth(1.5);
    tuneletView_->setClipsToBounds(false);
    containerView->addSubview(tuneletView_);

    // Uses the bounds, not the frame, because the background lies in the player's own coordinates
    // and starts at 0, 0.
    backgroundView_ = std::make_shared<ui::View>(tuneletView_->bounds());
    backgroundView_->setBackgroundColor(backgroundColor_);
    backgroundView_->setUserInteractionEnabled(false);
    backgroundView_->layer().setCornerRadius(16);
    backgroundView_->layer().setBorderWidth(3);
    // A fraction by now: loadPreferences has divided the stored percentage by 100, so 60 arrives
    // as 0.6.
    backgroundView_->setAlpha(backgroundOpacity);
    tuneletView_->addSubview(backgroundView_);

    // Leaves 14 points on both sides: 14 + 147 = 161 of 175.
    auto slider = QVVolumeSlider::initWithFrame({14, 128.5, 147, 35});
    // Drawn above the artwork, which is added later and takes no touches.
    slider->layer().setZPosition(1);
    slider->setMinimumValue(0.0f);
    slider->setMaximumValue(1.0f);
    slider->setContinuous(true);
    setVolumeSlider(slider);
    tuneletView_->addSubview(slider);

    // Adds each label to the current tuneletView_, so that view must be in place before the first
    // call.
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

    // This is the process-wide bar, so each rebuild replaces the previous pointer with a new view.
    progressView = std::make_shared<ui::ProgressView>(ui::ProgressViewStyle::Default);
    progressView->setFrame({62.5, 44.625, 101.25, 8.75});
    progressView->setTrackTintColor(gfx::Color::black());
    progressView->setProgress(0.75);
    tuneletView_->addSubview(progressView);

    // Title and artist share their scrolling settings and differ only in frame, font and size.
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

    // Inset by 2.5 on every side: 2.5 + 170 = 172.5 of 175.
    musicCoverView_ = std::make_shared<PIUIImageView>(gfx::Rect{2.5, 2.5, 170, 170});
    musicCoverView_->setBackgroundColor(gfx::Color::black());
    musicCoverView_->layer().setCornerRadius(14);
    musicCoverView_->layer().setBorderColor(gfx::Color::black());
    musicCoverView_->layer().setBorderWidth(1);
    musicCoverView_->setClipsToBounds(true);
    musicCoverView_->setUserInteractionEnabled(false);
    musicCoverView_->setContentMode(ui::ContentMode::ScaleAspectFit);
    tuneletView_->addSubview(musicCoverView_);

    // Runs after the slider exists because its recogniser takes part in the waiting rules.
    loadPlayerRecognizers(slider->sliderRecognizer());

    // Attaching comes before layoutContainerView, which copies the parent's bounds and would find
    // no parent to fill otherwise.
    if (wantsHomeScreen_)
        addTuneletToHomeScreenAsGrabber(isGrabber_);
    layoutContainerView();
}

// The controller must already be owned by a shared_ptr, since shared_from_this throws without an
// owner; this rules out calling it from the constructor. Recognisers are made and attached in
// table order first, and the waits are set last, when both ends of each pair can be looked up by
// name.
void TLViewController::loadPlayerRecognizers(const std::shared_ptr<ui::GestureRecognizer>& sliderRecognizer) {
    auto self = std::static_pointer_cast<TLViewController>(shared_from_this());
    std::shared_ptr<ui::GestureRecognizerDelegate> delegate = self;
    std::map<std::string, Recognizer> made;
    for (const auto& entry : kRecognizers) {
        Recognizer recognizer = entry.make(self);
        recognizer->setName(entry.name);
        if (entry.delegated)
            recognizer->setDelegate(delegate);
        tuneletView_->addGestureRecognizer(recognizer);
        made[entry.name] = recognizer;
    }
    auto swipeNamed = [&](const char* name) {
        // The cast is unchecked and relies on these four names being built by swipe() in the
        // table.
        return std::static_pointer_cast<ui::SwipeGestureRecognizer>(made[name]);
    };
    upSwipe_ = swipeNamed("up swipe");
    rightSwipe_ = swipeNamed("right swipe");
    leftSwipe_ = swipeNamed("left swipe");
    downSwipe_ = swipeNamed("down swipe");
    twoFingerPinch_ = std::static_pointer_cast<ui::PinchGestureRecognizer>(made["pinch"]);

    if (sliderRecognizer)
        sliderRecognizer->setDelegate(delegate);
    // Stored even when null, so that the waits on the slider are simply skipped below.
    made["slider"] = sliderRecognizer;
    // A null awaited recogniser drops the wait, but the waiting name must exist in the table
    // because it is used unchecked. The rules chain: a single tap waits for the double tap and the
    // long press, the long press for the pan, the pan for the force touch and all four swipes, and
    // the swipes for the pinch.
    for (const auto& [waiting, awaited] : kWaits)
        if (made[awaited])
            made[waiting]->requireGestureRecognizerToFail(made[awaited]);
}
