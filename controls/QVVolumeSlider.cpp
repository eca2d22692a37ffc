#include "controls/QVVolumeSlider.h"

#include "controls/QVVolumeAnimation.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/springboard/SBHUDController.h"
#include "platform/springboard/SBMediaController.h"
#include "platform/ui/ImageView.h"

namespace {

float systemVolume() {
    auto media = SBMediaController::sharedInstance();
    return media ? media->volume() : 0;
}

} // namespace

std::shared_ptr<QVVolumeSlider> QVVolumeSlider::initWithFrame(gfx::Rect frame) {
    auto slider = std::make_shared<QVVolumeSlider>(Token{}, frame);

    std::weak_ptr<QVVolumeSlider> weak = slider;
    slider->volumeObserver_ = base::NotificationCenter::defaultCenter().addObserver(
        kVolumeDidChangeNotification, [weak](const base::Notification&) {
            if (auto s = weak.lock())
                s->updateValueAnimated();
        });

    double side = static_cast<float>(frame.size.height);
    slider->thumbImageView_ = std::make_shared<ui::ImageView>(gfx::Rect(0, 0, side, side));
    slider->addSubview(slider->thumbImageView_);

    // The speaker view is the thumb: the base's knob would show behind it (a
    // white speaker on the white knob is not seen at all), so it draws in no
    // state. Its size still gives thumbRect its width.
    slider->setThumbImage(nullptr, ui::ControlState::Normal);
    slider->setThumbImage(nullptr, ui::ControlState::Highlighted);
    slider->setMaximumTrackImage(nullptr, ui::ControlState::Normal);

    slider->sliderRecognizer_ = std::make_shared<QVTouchDownRecogniser>();
    slider->sliderRecognizer_->addTarget(slider, &QVVolumeSlider::tapAndSlide);
    slider->addGestureRecognizer(slider->sliderRecognizer_);

    slider->updateValueAnimated();
    return slider;
}

QVVolumeSlider::QVVolumeSlider(Token, gfx::Rect frame) : Slider(frame) {}

QVVolumeSlider::~QVVolumeSlider() {
    base::NotificationCenter::defaultCenter().removeObserver(volumeObserver_);
}

void QVVolumeSlider::updateValueAnimated() {
    ui::View::animate(kGlideDuration, 0, 0, [this] {
        setValue(systemVolume(), true);
        slideImage();
    });
}

void QVVolumeSlider::slideImage() {
    if (!thumbImageView_)
        return;
    bringSubviewToFront(thumbImageView_);
    float t = static_cast<float>(thumbImageView_->bounds().width());
    float v = value();
    double width = bounds().width();
    float x = static_cast<float>((width - t) * v + t / 2.0);
    thumbImageView_->setCenter({x, frame().height() / 2});
    thumbImageView_->setImage(QVVolumeAnimation::imageOfVolumeSliderWithValue(v, thumbColor_));
}

void QVVolumeSlider::updateThumbColor(std::optional<gfx::Color> color) {
    thumbColor_ = color;
    slideImage();
}

gfx::Rect QVVolumeSlider::thumbRect() const {
    gfx::Rect b = bounds();
    return thumbRectForBounds(b, trackRectForBounds(b), systemVolume());
}

// Recogniser state → what the shell is told (the level only matters for Changed):
//   Began      suppress the overlay; isChangingVolume ← true
//   Changed    suppress the overlay; tear any overlay down; set the volume if suppression holds
//   Ended      drop queued changes, end the volume event; overlay allowed back after kHUDReturnDelay
//   Cancelled  overlay allowed back at once
void QVVolumeSlider::tapAndSlide(QVTouchDownRecogniser& recogniser) {
    double x = recogniser.locationInView(this).x;
    double k = thumbRect().width();
    double width = bounds().width();
    double minimum = minimumValue(), maximum = maximumValue();
    double level;
    if (x <= k / 2)
        level = minimum;
    else if (x >= width - k / 2)
        level = maximum;
    else
        level = minimum + (maximum - minimum) * (x - k / 2) / (width - k);

    auto media = SBMediaController::sharedInstance();
    switch (recogniser.state()) {
    case ui::GestureRecognizerState::Began:
        if (media)
            media->setSuppressHUD(true);
        isChangingVolume_ = true;
        break;
    case ui::GestureRecognizerState::Changed:
        if (media)
            media->setSuppressHUD(true);
        if (auto hud = SBHUDController::sharedHUDController())
            hud->_tearDown();
        if (media && media->suppressHUD())
            media->setVolume(static_cast<float>(level));
        break;
    case ui::GestureRecognizerState::Ended:
        if (media) {
            media->_cancelPendingVolumeChange();
            media->cancelVolumeEvent();
        }
        base::MainQueue::after(kHUDReturnDelay, [] {
            if (auto later = SBMediaController::sharedInstance())
                later->setSuppressHUD(false);
        });
        break;
    case ui::GestureRecognizerState::Cancelled:
        if (media)
            media->setSuppressHUD(false);
        break;
    default:
        break;
    }
}

bool QVVolumeSlider::pointInside(gfx::Point point, const ui::Event*) {
    gfx::Rect b = bounds().standardized();
    gfx::Rect area(b.origin.x - kHitOutset, b.origin.y + kHitInset, b.size.width + 2 * kHitOutset,
                   b.size.height - 2 * kHitInset);
    return area.contains(point);
}
