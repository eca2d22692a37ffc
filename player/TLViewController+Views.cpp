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

// Builds the player's view tree and its gestures from scratch, inside the shared container, which
// is created if absent. Preferences must be loaded first, because the background colour, its
// opacity and the home screen choice are read here. The tunelet view carries both the subviews and
// the recognisers, so moving or scaling it takes everything along. Once the parts exist, the waits
// between recognisers are set up, and last the container is placed if the home screen is wanted.
void TLViewController::loadPlayerViews() {
    if (!containerView)
        containerView = std::make_shared<TLBaseView>();

    // The 175-point square is the design size that the child frames below are measured in.
    // layoutTunelet later changes the centre and the transform, so the origin given here is a
    // starting value and the child frames stay as they are.
    tuneletView_ = std::make_shared<ui::View>(gfx::Rect{150, 350, 175, 175});
    tuneletView_->layer().setCornerRadius(16);
    tuneletView_->layer().setBorderWidth(1.5);
    tuneletView_->setClipsToBounds(false);
    containerView->addSubview(tuneletView_);

    backgroundView_ = std::make_shared<ui::View>(tuneletView_->bounds());
    backgroundView_->setBackgroundColor(backgroundColor_);
    backgroundView_->setUserInteractionEnabled(false);
    // The tunelet does not clip its children, so the background has to round its own corners to
    // match.
    backgroundView_->layer().setCornerRadius(16);
    backgroundView_->layer().setBorderWidth(3);
    // The labels and artwork are siblings of this view, not children, so its opacity does not fade
    // them. A stored 40 arrives here as 0.4.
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

    // Adds each label as it makes it, so the order of the calls is also the stacking order.
    // tuneletView_ must exist by then.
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
    // A starting value that stands until updateSongLength first reports the real progress.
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
    // 8.75 + 157.5 + 8.75 = 175, so the title is centred across the tunelet; the artist line below
    // uses the same margins.
    songTitle_ = marquee({8.75, 61.25, 157.5, 26.25}, ".SFUIText-Semibold", 18);
    artistName_ = marquee({8.75, 96.25, 157.5, 26.25}, ".SFUIText", 16);

    musicCoverView_ = std::make_shared<PIUIImageView>(gfx::Rect{2.5, 2.5, 170, 170});
    musicCoverView_->setBackgroundColor(gfx::Color::black());
    musicCoverView_->layer().setCornerRadius(14);
    musicCoverView_->layer().setBorderColor(gfx::Color::black());
    musicCoverView_->layer().setBorderWidth(1);
    // Trims the picture to the rounded corners, which the radius alone would not do for the image.
    musicCoverView_->setClipsToBounds(true);
    // The artwork is added after the slider and overlaps it, so it must let touches through for
    // the slider to get them.
    musicCoverView_->setUserInteractionEnabled(false);
    musicCoverView_->setContentMode(ui::ContentMode::ScaleAspectFit);
    tuneletView_->addSubview(musicCoverView_);

    // The ten recognisers, in the order the player's view holds them; all but
    // the firm press ask this controller as their delegate.
    auto self = std::static_pointer_cast<TLViewController>(shared_from_this());
    // playOrPause belongs to the base class, so its target is passed as a pointer to that class.
    std::shared_ptr<QVMediaViewController> media = self;
    std::shared_ptr<ui::GestureRecognizerDelegate> delegate = self;
    auto attach = [&](const std::shared_ptr<ui::GestureRecognizer>& recognizer, const char* name,
                      bool delegated) {
        recognizer->setName(name);
        if (delegated)
            recognizer->setDelegate(delegate);
        tuneletView_->addGestureRecognizer(recognizer);
    };

    auto forceTouch = std::make_shared<QVForceTouchGestureRecognizer>();
    // The firm press and the long press further down share this handler, so either one shows or
    // hides the app.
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

    // A recogniser for each direction lets the waits below differ: up and down also wait for the
    // slider, left and right do not.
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

    // This recogniser belongs to the slider and is not attached here; when present it gets the
    // same delegate as the others.
    const auto& sliderRecognizer = slider->sliderRecognizer();
    if (sliderRecognizer)
        sliderRecognizer->setDelegate(delegate);

    // Who waits for whom: the one on the left begins only once the one on the
    // right has failed. The slider's own recogniser may be absent.
    const std::pair<std::shared_ptr<ui::GestureRecognizer>, std::shared_ptr<ui::GestureRecognizer>> waits[] =
        {
            {pan, forceTouch},
            {pan, rightSwipe_},
            {pan, leftSwipe_},
            {pan, upSwipe_},
            {pan, downSwipe_},
            {rightSwipe_, twoFingerPinch_},
            {leftSwipe_, twoFingerPinch_},
            {downSwipe_, twoFingerPinch_},
            {upSwipe_, twoFingerPinch_},
            {singleTap, longPress},
            {longPress, pan},
            {upSwipe_, sliderRecognizer},
            {downSwipe_, sliderRecognizer},
            {singleTap, doubleTap},
        };
    // The waits form chains without a loop: single tap waits for long press, long press for pan,
    // pan for the swipes, and the swipes for the pinch. A pair that closed a loop would leave its
    // members waiting for each other. A single tap also waits for the double tap to fail, so play
    // or pause comes after a short delay.
    for (const auto& [waiting, awaited] : waits)
        if (awaited)
            waiting->requireGestureRecognizerToFail(awaited);

    // This call returns early if mode_ is already 1 with the same form. loadPreferences sets the
    // mode to 0, so after a settings change the new container is still added. It also runs a
    // layout pass, which needs the tunelet built above.
    if (wantsHomeScreen_)
        addTuneletToHomeScreenAsGrabber(isGrabber_);
    // A new container that was not added to the home screen has no parent yet, so this sets its
    // resizing behaviour and leaves the frame for a later pass.
    layoutContainerView();
}
