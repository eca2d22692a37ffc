#include "media/QVMediaViewController.h"

#include "common/TLBaseView.h"
#include "media/ArtworkColours.h"
#include "media/MusicTime.h"
#include "media/QVAppManager.h"
#include "platform/base/Clock.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SystemLog.h"
#include "platform/base/Timer.h"
#include "platform/graphics/ImageDecoder.h"
#include "platform/mediaremote/MediaRemote.h"
#include "platform/springboard/SBMediaController.h"
#include "platform/ui/Screen.h"

#include <limits>
#include <optional>
#include <utility>

namespace {
constexpr const char* kNoTextYet = "- - - -";
constexpr const char* kMusicApp = "com.apple.Music";
} // namespace

QVMediaViewController::~QVMediaViewController() = default;

bool QVMediaViewController::init() {
    // The centre keeps its handlers for good, so they must not keep the object alive.
    std::weak_ptr<QVMediaViewController> weakSelf = self();
    auto& center = base::NotificationCenter::defaultCenter();
    center.addObserver(kMRMediaRemoteNowPlayingInfoDidChangeNotification,
                       [weakSelf](const base::Notification&) {
                           if (auto strong = weakSelf.lock())
                               strong->songChanged();
                       });
    center.addObserver(kMRMediaRemoteNowPlayingApplicationIsPlayingDidChangeNotification,
                       [weakSelf](const base::Notification&) {
                           if (auto strong = weakSelf.lock())
                               strong->isPlayingChanged();
                       });
    setDefaultApp(kMusicApp);
    reload();
    return true;
}

void QVMediaViewController::loadView() {
    setView(std::make_shared<TLBaseView>());
}

std::string QVMediaViewController::defaultSongName() const {
    return kNoTextYet;
}

std::string QVMediaViewController::defaultAlbumName() const {
    return kNoTextYet;
}

std::shared_ptr<const gfx::Image> QVMediaViewController::defaultAlbumImage() const {
    return nullptr;
}

void QVMediaViewController::songUpdateWithName(const std::string&, const std::string&,
                                               std::shared_ptr<const gfx::Image>, const ColorScheme&) {}

void QVMediaViewController::updateSongLength(const std::string&, const std::string&, double) {}

void QVMediaViewController::playOrPause() {
    MRMediaRemoteSendCommand(kMRTogglePlayPause, nullptr);
}

void QVMediaViewController::next() {
    MRMediaRemoteSendCommand(kMRNextTrack, nullptr);
}

void QVMediaViewController::previous() {
    MRMediaRemoteSendCommand(kMRPreviousTrack, nullptr);
}

QVMediaViewController::ColorScheme QVMediaViewController::mainColoursInImage(const gfx::Image* image) {
    return ArtworkColours::mainColours(image);
}

uint8_t QVMediaViewController::redRGBComponentFromColor(const gfx::Color& color) {
    return ArtworkColours::channelByte(color.red);
}

uint8_t QVMediaViewController::greenRGBComponentFromColor(const gfx::Color& color) {
    return ArtworkColours::channelByte(color.green);
}

uint8_t QVMediaViewController::blueRGBComponentFromColor(const gfx::Color& color) {
    return ArtworkColours::channelByte(color.blue);
}

// ---- Now-playing model ----

namespace {

// The artwork view's side in points: the artwork is never decoded larger than
// it needs at the screen's scale, and the colour sample is drawn from the same
// decode.
constexpr double kArtworkViewSide = 170;
constexpr double kPositionInterval = 1.0;

// A field of the record of the expected type; a field of another type is
// logged and read as missing.
template <class T> std::optional<T> field(const base::Dictionary& record, const char* key) {
    auto value = base::lookup<T>(record, key);
    if (const base::Value* present = base::lookup(record, key); present && !value)
        base::log(std::string("QVMediaViewController: ") + key + " is not of its type (" +
                  present->description() + "); read as missing");
    return value;
}

// The duration is read in single precision; a value beyond its range becomes
// an infinity rather than an undefined conversion.
double singlePrecision(double value) {
    constexpr double largest = std::numeric_limits<float>::max();
    if (value > largest)
        return std::numeric_limits<double>::infinity();
    if (value < -largest)
        return -std::numeric_limits<double>::infinity();
    return double(float(value));
}

} // namespace

gfx::ImageRef QVMediaViewController::artworkFromData(std::span<const uint8_t> bytes) {
    return decodeArtwork(bytes, ui::Screen::main().scale());
}

gfx::ImageRef QVMediaViewController::decodeArtwork(std::span<const uint8_t> bytes, double scale) {
    if (bytes.empty())
        return nullptr;
    double side = kArtworkViewSide * scale;
    return gfx::ImageDecoder::decode(bytes, {side, side});
}

std::shared_ptr<QVMediaViewController> QVMediaViewController::self() {
    return std::static_pointer_cast<QVMediaViewController>(shared_from_this());
}

void QVMediaViewController::reload() {
    // The song change shows the position too.
    songChanged();
}

void QVMediaViewController::songChanged() {
    MRMediaRemoteGetNowPlayingInfo(
        base::Queue::main(), [self = self()](const base::Dictionary& record) { self->takeSong(record); });
}

void QVMediaViewController::takeSong(const base::Dictionary& record) {
    auto title = field<std::string>(record, kMRMediaRemoteNowPlayingInfoTitle);
    auto artist = field<std::string>(record, kMRMediaRemoteNowPlayingInfoArtist);
    PendingSong song;
    song.title = title ? *title : defaultSongName();
    song.artist = artist ? *artist : defaultAlbumName();
    song.record = record;
    auto bytes = field<base::Data>(record, kMRMediaRemoteNowPlayingInfoArtworkData);
    if (!bytes || bytes->empty()) {
        // Nothing to decode: shown at once, and a cover still decoding for an older song is not.
        pending_.reset();
        ++lastChange_;
        announceSong(song, nullptr, std::nullopt);
        return;
    }
    song.bytes = *bytes;
    song.scale = ui::Screen::main().scale();
    if (pending_ && pending_->scale == song.scale && pending_->bytes.data() == song.bytes.data()) {
        // The very bytes already decoding (the same record again, or a newer one of the same
        // song): this record waits for that decode, so a player announcing its song faster
        // than a large cover decodes still gets it shown.
        song.change = pending_->change;
        pending_ = std::move(song);
        return;
    }
    song.change = ++lastChange_;
    pending_ = song;
    // The cover is told apart from the one kept, and decoded if it is new, off the main thread;
    // the song is announced when that is done. The task's strong reference comes back to the
    // main thread with its result, so the object is never released on another thread.
    base::GlobalQueue::async([self = self(), bytes = song.bytes, scale = song.scale,
                              kept = artworkCache_.cover(), change = song.change]() mutable {
        CoverReady ready;
        if (self->lastChange_.load() == change) {
            base::SystemLog::HeldLines held;
            ready.cover = ArtworkCache::coverOf(bytes, scale);
            if (ready.cover != kept) {
                ready.decoded = true;
                ready.image = decodeArtwork(bytes, scale);
                if (ready.image)
                    ready.scheme = mainColoursInImage(ready.image.get());
            }
            ready.log = held.take();
        }
        base::MainQueue::async(
            [self = std::move(self), change, ready = std::move(ready)] { self->coverReady(change, ready); });
    });
}

void QVMediaViewController::coverReady(uint64_t change, const CoverReady& ready) {
    if (!pending_ || pending_->change != change)
        return; // a newer song change came in the meantime
    PendingSong song = std::move(*pending_);
    pending_.reset();
    base::SystemLog::shared().write(ready.log);
    if (ready.decoded)
        artworkCache_.keep(ready.cover, ready.image);
    gfx::ImageRef artwork = artworkCache_.image();
    announceSong(song, artwork, ready.decoded && artwork ? std::optional(ready.scheme) : std::nullopt);
}

void QVMediaViewController::announceSong(const PendingSong& song, gfx::ImageRef artwork,
                                         std::optional<ColorScheme> scheme) {
    if (!artwork) {
        artwork = defaultAlbumImage();
        scheme.reset();
    }
    auto media = SBMediaController::sharedInstance();
    std::shared_ptr<SBApplication> app = media ? media->nowPlayingApplication() : nullptr;
    if (!app)
        app = QVAppManager::sharedInstance()->appWithBundleID(defaultApp());
    setNowPlayingApp(std::move(app));

    if (!scheme)
        scheme = mainColoursInImage(artwork.get());
    songUpdateWithName(song.title, song.artist, artwork, *scheme);
    // The times belong to the song: a new song (or a seek, or none at all) shows its own at
    // once, also while paused, when no timer runs to show them.
    showPosition(song.record);
}

void QVMediaViewController::isPlayingChanged() {
    MRMediaRemoteGetNowPlayingApplicationIsPlaying(base::Queue::main(), [self = self()](bool playing) {
        if (self->timer_) {
            self->timer_->invalidate();
            self->timer_.reset();
        }
        if (playing)
            // The timer holds the object: it is never destroyed while one runs.
            self->timer_ = base::Timer::scheduled(kPositionInterval, true,
                                                  [self](base::Timer&) { self->calulateElapsedTime(); });
    });
}

void QVMediaViewController::calulateElapsedTime() {
    MRMediaRemoteGetNowPlayingInfo(
        base::Queue::main(), [self = self()](const base::Dictionary& record) { self->showPosition(record); });
}

void QVMediaViewController::showPosition(const base::Dictionary& record) {
    double now = base::RunLoop::main().clock().absoluteTime();
    double duration =
        singlePrecision(field<double>(record, kMRMediaRemoteNowPlayingInfoDuration).value_or(0));
    std::string length = MusicTime::stringFromTime(duration);
    // A record without a stamp (a player that gives none) is taken as
    // stamped now, so its position is its elapsed value.
    auto stamp = field<base::Date>(record, kMRMediaRemoteNowPlayingInfoTimestamp);
    double stampSeconds = stamp ? stamp->seconds : now;
    double elapsed = field<double>(record, kMRMediaRemoteNowPlayingInfoElapsedTime).value_or(0);

    // Elapsed values up to one second are taken as the song's start.
    double base = elapsed > 1.0 ? elapsed : 0;
    double fraction = duration == 0 ? 0 : (base + (now - stampSeconds)) / duration;
    double position = fraction * duration;
    std::string elapsedText = MusicTime::stringFromTime(position);
    updateSongLength(length, elapsedText, duration == 0 ? 0 : position / duration);
}

// ---- end of the now-playing model ----
