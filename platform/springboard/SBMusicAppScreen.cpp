/*
 * Shows a song in fixed views and keeps text and cover in step although covers are decoded on
 * another thread. refresh() reads the player's track and hands it to showSong(), which either
 * shows it at once or parks it in pending_ and queues a decode that ends in coverDecoded().
 * lastChange_ ties the two threads together: it rises when a decode is queued and when a waiting
 * one is dropped, so a late result no longer matches. The views and the optional members are
 * touched on the main thread only; the queued task reads just lastChange_.
 */
#include "platform/springboard/SBMusicAppScreen.h"

#include "platform/base/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/ImageDecoder.h"
#include "platform/mediaremote/DemoPlayer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Screen.h"

#include <cmath>
#include <cstdio>

namespace {
// NaN, infinite and negative times count as 0, and fractions are cut off: 125.9 gives "2:05".
// Minutes never roll over into hours, so 3725 gives "62:05".
std::string clockText(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0)
        seconds = 0;
    auto whole = static_cast<long long>(seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

std::shared_ptr<ui::Label> makeLabel(gfx::Rect frame, double size, gfx::Color color) {
    auto label = std::make_shared<ui::Label>(frame);
    label->setFont(gfx::Font::system(size));
    label->setTextColor(color);
    label->setTextAlignment(ui::TextAlignment::Center);
    return label;
}
} // namespace

SBMusicAppScreen::SBMusicAppScreen(std::weak_ptr<DemoPlayer> player) : player_(std::move(player)) {}

void SBMusicAppScreen::loadView() {
    gfx::Rect screen = ui::Screen::main().bounds();
    double w = screen.size.width;
    // The cover is a square bounded by both directions: 30 points free at each side, and at most
    // 45% of the height. On a 320 by 568 screen that is min(260, 255.6) = 255.6, placed at x =
    // 32.2.
    double side = std::min(w - 60, screen.size.height * 0.45);
    auto root = std::make_shared<ui::View>(screen);
    root->setBackgroundColor(gfx::Color::rgba(0.98, 0.98, 0.99));
    artwork_ = std::make_shared<ui::ImageView>(gfx::Rect{(w - side) / 2, 60, side, side});
    artwork_->setBackgroundColor(gfx::Color::grey(0.85));
    artwork_->layer().setCornerRadius(8);
    artwork_->setClipsToBounds(true);
    root->addSubview(artwork_);
    double y = 60 + side + 24;
    progress_ = std::make_shared<ui::ProgressView>(gfx::Rect{30, y, w - 60, 4});
    progress_->setProgressTintColor(gfx::Color::rgba(0.98, 0.18, 0.33));
    root->addSubview(progress_);
    time_ = makeLabel({30, y + 8, w - 60, 16}, 12, gfx::Color::grey(0.45));
    root->addSubview(time_);
    title_ = makeLabel({20, y + 36, w - 40, 28}, 22, gfx::Color::black());
    root->addSubview(title_);
    artist_ = makeLabel({20, y + 68, w - 40, 24}, 18, gfx::Color::rgba(0.98, 0.18, 0.33));
    root->addSubview(artist_);
    setView(root);
}

void SBMusicAppScreen::refresh() {
    view();
    auto player = player_.lock();
    const DemoTrack* track = player ? player->currentTrack() : nullptr;
    if (!track)
        return showNothing();
    showSong(track->title.value_or(""), track->artist.value_or(""), player->elapsed(),
             track->duration.value_or(0), player->artworkData());
}

void SBMusicAppScreen::showNothing() {
    // The labels and the image view are null until loadView() has made them, so the view is asked
    // for before they are touched. Subclasses may call this without going through refresh().
    view();
    // Emptying pending_ makes coverDecoded() ignore the result, and raising the number lets a
    // decode that has not begun be skipped.
    if (pending_) {
        pending_.reset();
        ++lastChange_;
    }
    title_->setText("Not Playing");
    artist_->setText("");
    time_->setText("");
    progress_->setProgress(0);
    artwork_->setImage(nullptr);
    // Forgotten together with the image; otherwise the same cover coming back would count as
    // unchanged and the picture would stay empty.
    shownArtwork_.reset();
}

void SBMusicAppScreen::show(const Song& song) {
    title_->setText(song.title);
    artist_->setText(song.artist);
    // An unknown duration arrives as 0 and must not be divided by; 30 of 120 seconds gives 0.25.
    progress_->setProgress(song.duration > 0 ? song.elapsed / song.duration : 0);
    time_->setText(clockText(song.elapsed) + " / " + clockText(song.duration));
}

void SBMusicAppScreen::showSong(const std::string& title, const std::string& artist, double elapsed,
                                double duration, const base::Data* artwork) {
    view();
    Song song{title, artist, elapsed, duration};
    // The change number is left alone, so the running decode stays valid and finishes with the
    // newest title and elapsed time.
    if (artwork && pending_ && pending_->artwork.names(*artwork)) {
        // The very cover already decoding: this song waits for it too.
        pending_->song = std::move(song);
        return;
    }
    // With artwork, changed means that no cover or a different one is shown; without artwork, that
    // there is a cover to take away.
    const bool changed =
        artwork ? !(shownArtwork_ && shownArtwork_->names(*artwork)) : shownArtwork_.has_value();
    if (!changed || !artwork) {
        // Nothing to decode: shown at once, and a cover still decoding for an older song is not.
        if (pending_) {
            pending_.reset();
            ++lastChange_;
        }
        if (changed) {
            shownArtwork_.reset();
            artwork_->setImage(nullptr);
        }
        return show(song);
    }
    const uint64_t change = ++lastChange_;
    pending_ = PendingSong{std::move(song), artwork->identity(), change};
    const double scale = ui::Screen::main().scale();
    const gfx::Size size = artwork_->bounds().size;
    // The task's strong reference comes back to the main thread with its result, so the
    // screen is never released on another thread.
    auto self = std::static_pointer_cast<SBMusicAppScreen>(shared_from_this());
    // The task gets its own base::Data, as the artwork pointer belongs to the caller. The size
    // asked for is in pixels: 255.6 points at scale 2 gives 511.2.
    base::GlobalQueue::async([self = std::move(self), bytes = *artwork,
                              atLeast = gfx::Size{size.width * scale, size.height * scale}, scale,
                              change]() mutable {
        gfx::ImageRef image;
        std::vector<base::SystemLog::HeldLines::Line> log;
        // Looked at just before the costly step. A superseded task still returns to the main
        // queue, with a null image, so that its reference is released there.
        if (self->lastChange_.load() == change) {
            base::SystemLog::HeldLines held;
            image = gfx::ImageDecoder::decode(bytes, atLeast, scale);
            log = held.take();
        }
        base::MainQueue::async([self = std::move(self), change, image = std::move(image),
                                log = std::move(log)] { self->coverDecoded(change, image, log); });
    });
}

void SBMusicAppScreen::coverDecoded(uint64_t change, gfx::ImageRef image,
                                    const std::vector<base::SystemLog::HeldLines::Line>& log) {
    // An equal number proves that this result belongs to the waiting song.
    if (!pending_ || pending_->change != change)
        return; // a newer song came in the meantime
    PendingSong pending = std::move(*pending_);
    pending_.reset();
    // Lines held during a decode are written only here, past the check above, so a superseded
    // cover leaves none of them in the log.
    base::SystemLog::shared().write(log);
    // Recorded even if the decode gave no image, so the same bytes are not decoded again at every
    // refresh.
    shownArtwork_ = pending.artwork;
    artwork_->setImage(std::move(image));
    show(pending.song);
}
