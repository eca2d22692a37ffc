// TLViewController: the song on show, its times, its colours and the dance.
#include "player/TLViewController.h"

#include "controls/QVVolumeSlider.h"
#include "platform/base/Bundle.h"
#include "platform/base/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/Label.h"
#include "platform/ui/MarqueeLabel.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Screen.h"
#include "player/PIUIImageView.h"
#include "player/PlayerState.h"

namespace {

// Brings a song's title, artist, artwork, colours and times to the views that loadPlayerViews
// made. A song update goes to the base class first, may start the dance, and then queues the view
// changes on the main queue, where they run as one cross dissolve. Time updates are applied
// directly, without the queue. The progress bar is shared player state and not a member, so it is
// checked separately from the member views.
constexpr const char* kArtworkBundle = "/Library/Application Support/Tunelet";
constexpr double kArtworkDissolveDuration = 0.4;

} // namespace

void TLViewController::danceForSong(const std::string& title) {
    if (title != "Harlem Shake" || !tuneletView_)
        return;
    gfx::Point centre = tuneletView_->center();
    // The animation moves the layer's presentation and leaves the view's real centre alone, so the
    // tunelet ends where it began.
    auto dance = ui::BasicAnimation::animationWithKeyPath("position");
    dance->setFromValue(gfx::Point{centre.x - 30, centre.y - 30});
    dance->setToValue(gfx::Point{centre.x + 30, centre.y + 30});
    dance->setDuration(0.05);
    dance->setAutoreverses(true);
    // Each repeat runs there and back, 2 * 0.05 = 0.1 seconds, so 16 of them last 1.6 seconds.
    dance->setRepeatCount(16);
    tuneletView_->layer().addAnimation(dance, "position");
}

void TLViewController::songUpdateWithName(const std::string& name, const std::string& artist,
                                          std::shared_ptr<const gfx::Image> artwork,
                                          const ColorScheme& colorScheme) {
    QVMediaViewController::songUpdateWithName(name, artist, artwork, colorScheme);
    danceForSong(name);
    // The model always gives two colours; anything shorter is drawn black on white.
    gfx::Color c0 = colorScheme.empty() ? gfx::Color::white() : colorScheme[0];
    // Each colour falls back on its own: a scheme with one entry keeps it as c0 and gets black for
    // c1.
    gfx::Color c1 = colorScheme.size() < 2 ? gfx::Color::black() : colorScheme[1];
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // The block outlives this call, so it copies the texts, artwork and colours. The weak pointer
    // keeps a queued update from holding on to a controller that is otherwise gone.
    base::MainQueue::async([weak, name, artist, artwork, c0, c1] {
        auto self = std::static_pointer_cast<TLViewController>(weak.lock());
        // The cover view is made after the labels and the background, so its presence stands for
        // theirs as well.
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
    // Times may arrive before the views exist, hence the separate checks below. The percentage is
    // handed to the bar undivided, so it must already be in the bar's own unit.
    QVMediaViewController::updateSongLength(length, elapsedTime, elapsedPercentage);
    if (currentPlaybackLabel_)
        currentPlaybackLabel_->setText(elapsedTime);
    if (durationLabel_)
        durationLabel_->setText(length);
    if (progressView)
        progressView->setProgress(float(elapsedPercentage));
}

std::shared_ptr<const gfx::Image> TLViewController::defaultAlbumImage() const {
    auto bundle = base::Bundle::withPath(kArtworkBundle);
    if (!bundle)
        return nullptr;
    // The screen's scale is passed so that artwork of a fitting resolution can be chosen.
    return gfx::Image::named(darkDefaultImage ? "defaultArtworkDark" : "defaultArtworkLight", *bundle,
                             ui::Screen::main().scale());
}
