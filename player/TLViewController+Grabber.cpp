// TLViewController: the grabber and the player's opening.
#include "player/TLViewController.h"

#include "controls/QVVolumeSlider.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "player/PIUIImageView.h"

namespace {

constexpr double kGrabberDuration = 0.3;
constexpr double kOpeningDuration = 0.2;

} // namespace

void TLViewController::toggleGrabber() {
    if (isGrabber_) {
        wantsGrabber_ = false;
        // A displayed app is hidden before the grabber gives way to the full player.
        if (isDisplayingApp_)
            hideApp();
        showGrabber(false);
    } else {
        wantsGrabber_ = true;
        showGrabber(true);
    }
}

void TLViewController::showGrabber(bool grabber) {
    // Set before any layout; moveTunelet also reads it to choose which centre it stores.
    isGrabber_ = grabber;
    auto sliderRecognizer = volumeSlider() ? volumeSlider()->sliderRecognizer() : nullptr;
    // The list needs one common pointer type, and missing recognisers are skipped. The pan
    // recogniser is not listed, so dragging is not switched off here.
    for (const std::shared_ptr<ui::GestureRecognizer>& recognizer :
         {std::shared_ptr<ui::GestureRecognizer>(upSwipe_),
          std::shared_ptr<ui::GestureRecognizer>(downSwipe_),
          std::shared_ptr<ui::GestureRecognizer>(leftSwipe_),
          std::shared_ptr<ui::GestureRecognizer>(rightSwipe_),
          std::shared_ptr<ui::GestureRecognizer>(twoFingerPinch_),
          std::shared_ptr<ui::GestureRecognizer>(sliderRecognizer)})
        if (recognizer)
            recognizer->setEnabled(!grabber);
    if (grabber) {
        // Leaves playerWantsOpening_ alone, so a player opened by a swipe opens again when the
        // grabber goes.
        setPlayerOpen(false);
        ui::View::animate(kGrabberDuration, 0, ui::AnimationOption::CurveLinear, [this] { layoutTunelet(); });
    } else {
        ui::View::animate(kGrabberDuration, 0, ui::AnimationOption::CurveLinear, [this] {
            layoutTunelet();
            // setPlayerOpen only queues its work, so the opening runs later as an animation of its
            // own.
            if (playerWantsOpening_)
                setPlayerOpen(true);
        });
    }
}

void TLViewController::setPlayerOpen(bool open) {
    // The queued block must not keep the controller alive; if the controller or its cover is gone
    // by then, nothing happens.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    base::MainQueue::async([weak, open] {
        auto self = std::static_pointer_cast<TLViewController>(weak.lock());
        if (!self || !self->musicCoverView_)
            return;
        ui::View::animate(kOpeningDuration, 0, ui::AnimationOption::CurveLinear, [&self, open] {
            // Starts as the identity, so closing returns the cover to its untransformed size and
            // place.
            gfx::AffineTransform transform;
            if (open) {
                gfx::Size player = self->backgroundView_ ? self->backgroundView_->frame().size : gfx::Size{};
                // Scales first, so the shift is in unscaled points. For a player of 359 by 100 the
                // shift is (-146.25, -16.75), which takes a cover centred at (179.5, 50) to
                // (33.25, 33.25), near the top left corner.
                transform = gfx::AffineTransform::makeScale(0.25, 0.25)
                                .concat(gfx::AffineTransform::makeTranslation(
                                    -(player.width * 0.5 - 33.25), -(player.height * 0.5 - 33.25)));
            }
            self->musicCoverView_->setTransform(transform);
        });
    });
}
