/*
 * Keeps a queue of tracks and works out the playback position from an anchor, a position paired
 * with a clock time, instead of counting ticks. Commands and direct calls end up in changeTrack or
 * setAnchor, which move the anchor; the end timer is then set again from it, and signals go out
 * once the state is consistent. Code that indexes the queue relies on it being non-empty, which
 * play, load and the loaded flag ensure.
 */
#include "platform/mediaremote/DemoPlayer.h"

#include "platform/base/Clock.h"
#include "platform/base/DeviceRoot.h"
#include "platform/base/RegularFile.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SystemLog.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr char kDemoTracks[] = "/Library/Tunelet/DemoTracks/";

std::string artworkAt(const char* file) {
    return std::string(kDemoTracks) + file;
}

// A time from outside (a scenario, a test) must be a finite, non-negative number.
std::optional<double> checkedTime(const std::optional<double>& seconds, const char* what) {
    // An absent time passes through silently; only a present but unusable one is logged and
    // dropped.
    if (!seconds || (std::isfinite(*seconds) && *seconds >= 0))
        return seconds;
    base::log(std::string("DemoPlayer: ignoring ") + what + " " + std::to_string(*seconds) +
              " (not a finite, non-negative number of seconds)");
    return std::nullopt;
}

} // namespace

std::vector<DemoTrack> DemoPlayer::builtInPlaylist() {
    // The entries differ on purpose in shape: an empty title, a missing artist, a missing cover, a
    // very long title, and a track of over an hour (3725 s is 1:02:05).
    return {
        {"Neon Harbour", "The Paper Lanterns", artworkAt("dusk.jpg"), 214.0, 0.0},
        {"Harlem Shake", "Velvet Static", artworkAt("shake.jpg"), 196.0, 0.0},
        {"", "Quiet Rooms", artworkAt("paper.jpg"), 183.0, 0.0},
        {"Untitled Sketch No. 4", std::nullopt, artworkAt("mosaic.png"), 142.0, 0.0},
        {"Porchlight", "Marigold Avenue", std::nullopt, 201.0, 0.0},
        {"The Long Way Round the Lighthouse on a Tuesday Evening in November", "Orbiting Sundays",
         artworkAt("tide.jpg"), 237.0, 0.0},
        {"Drift (Extended Night Mix)", "Lumen Fields", artworkAt("halo.png"), 3725.0, 0.0},
        {"Small Hours", "Copper & Kite", artworkAt("midnight.jpg"), 168.0, 0.0},
    };
}

DemoPlayer::DemoPlayer(std::vector<DemoTrack> playlist) : queue_(std::move(playlist)) {}

DemoPlayer::~DemoPlayer() {
    cancelEnd();
}

double DemoPlayer::now() {
    return base::RunLoop::main().clock().absoluteTime();
}

std::optional<std::string> DemoPlayer::nowPlayingApplication() const {
    if (!loaded_)
        return std::nullopt;
    return kBundleIdentifier;
}

base::Dictionary DemoPlayer::nowPlayingInfo() const {
    base::Dictionary info;
    const DemoTrack* track = currentTrack();
    if (!track)
        return info;
    if (track->title)
        info[kMRMediaRemoteNowPlayingInfoTitle] = *track->title;
    if (track->artist)
        info[kMRMediaRemoteNowPlayingInfoArtist] = *track->artist;
    if (artwork_)
        info[kMRMediaRemoteNowPlayingInfoArtworkData] = *artwork_;
    if (track->duration)
        info[kMRMediaRemoteNowPlayingInfoDuration] = *track->duration;
    // The track's own elapsed value only decides whether the key appears. The number given is the
    // anchor's, which belongs with the timestamp below: a reader adds the time since then while
    // playing.
    if (track->elapsed)
        info[kMRMediaRemoteNowPlayingInfoElapsedTime] = anchorElapsed_;
    info[kMRMediaRemoteNowPlayingInfoTimestamp] = base::Date{anchorTime_};
    return info;
}

void DemoPlayer::handleCommand(MRMediaRemoteCommand command) {
    switch (command) {
    case kMRTogglePlayPause:
        togglePlayPause();
        break;
    case kMRNextTrack:
        next();
        break;
    case kMRPreviousTrack:
        previous();
        break;
    }
}

double DemoPlayer::elapsed() const {
    if (!loaded_)
        return 0;
    return anchorElapsed_ + (playing_ ? now() - anchorTime_ : 0);
}

void DemoPlayer::setAnchor(double position) {
    anchorElapsed_ = position;
    anchorTime_ = now();
}

void DemoPlayer::play() {
    if (queue_.empty())
        return;
    if (!running_) {
        // Set before the handler runs, so a play() made from inside it does not call the handler
        // again. The checks below then find the track already loaded and playing.
        running_ = true;
        // The handler may call back in (it launches the app); copy it so it survives being replaced.
        if (auto handler = launchHandler_)
            handler();
    }
    if (!loaded_)
        changeTrack(index_, 0);
    if (playing_)
        return;
    // While paused elapsed() is the stored position, so this moves only the anchor's time. Without
    // it, a minute's pause at 40 s would resume at 100 s.
    setAnchor(elapsed());
    playing_ = true;
    scheduleEnd();
    playingDidChange();
}

void DemoPlayer::pause() {
    if (!playing_)
        return;
    // Must come before playing_ is cleared, since elapsed() adds the time played since the anchor
    // only while it is set.
    setAnchor(elapsed());
    playing_ = false;
    cancelEnd();
    playingDidChange();
}

void DemoPlayer::togglePlayPause() {
    if (playing_)
        pause();
    else
        play();
}

void DemoPlayer::next() {
    step(+1);
}

void DemoPlayer::previous() {
    if (loaded_ && elapsed() > kPreviousRestartsAfter)
        changeTrack(index_, 0);
    else
        step(-1);
}

void DemoPlayer::step(int direction) {
    if (!loaded_)
        return;
    const size_t count = queue_.size();
    // Adding count before the remainder keeps the sum from going negative: with 8 tracks, back
    // from 0 gives (0 + 7) % 8 = 7, and on from 7 gives (7 + 9) % 8 = 0.
    changeTrack((index_ + size_t(int(count) + direction)) % count, 0);
}

// Leaves playing_ alone, so a playing track is followed by a playing one. The index must be valid,
// and the anchor must be set before scheduleEnd, which measures the remaining time from it.
void DemoPlayer::changeTrack(size_t index, double position) {
    index_ = index;
    loaded_ = true;
    setAnchor(position);
    readArtwork();
    scheduleEnd();
    infoDidChange();
}

void DemoPlayer::stop() {
    if (!loaded_)
        return;
    const bool wasPlaying = playing_;
    // index_ stays, so the next play starts this same track. All state is cleared before either
    // signal, so listeners see nothing loaded.
    loaded_ = false;
    playing_ = false;
    artwork_.reset();
    cancelEnd();
    infoDidChange();
    if (wasPlaying)
        playingDidChange();
}

void DemoPlayer::load(DemoTrack track) {
    track.duration = checkedTime(track.duration, "duration");
    track.elapsed = checkedTime(track.elapsed, "elapsed time");
    const double start = track.elapsed.value_or(0);
    // With nothing loaded the track goes in at index_ itself, ahead of the one play would have
    // started.
    const size_t at = loaded_ ? index_ + 1 : std::min(index_, queue_.size());
    queue_.insert(queue_.begin() + ptrdiff_t(at), std::move(track));
    const bool wasPlaying = playing_;
    // Cleared before changeTrack so that no end timer is set for the new track.
    playing_ = false;
    changeTrack(at, start);
    if (wasPlaying)
        playingDidChange();
}

void DemoPlayer::seek(double seconds) {
    if (!loaded_)
        return;
    if (!std::isfinite(seconds)) {
        base::log("DemoPlayer: ignoring a seek to a time that is not a number");
        return;
    }
    const auto& duration = queue_[index_].duration;
    // Without a duration there is no upper limit; negative times become 0.
    setAnchor(std::clamp(seconds, 0.0, duration ? *duration : INFINITY));
    scheduleEnd();
    infoDidChange();
}

void DemoPlayer::removeField(DemoTrack::Field field) {
    if (!loaded_)
        return;
    DemoTrack& track = queue_[index_];
    switch (field) {
    case DemoTrack::Field::Title:
        track.title.reset();
        break;
    case DemoTrack::Field::Artist:
        track.artist.reset();
        break;
    case DemoTrack::Field::Artwork:
        // This edits the queue entry itself, so the cover is still missing when the playlist comes
        // round to this track again.
        track.artworkPath.reset();
        artwork_.reset();
        break;
    case DemoTrack::Field::Duration:
        track.duration.reset();
        // With no duration left this only cancels the pending timer, so the track plays on without
        // end.
        scheduleEnd();
        break;
    case DemoTrack::Field::Elapsed:
        track.elapsed.reset();
        break;
    }
    infoDidChange();
}

void DemoPlayer::scheduleEnd() {
    cancelEnd();
    const auto& duration = queue_[index_].duration;
    if (!playing_ || !duration)
        return;
    // At 200 s of a 214 s track this is 14 s. A track loaded with an elapsed time past its
    // duration gives 0 instead of a negative delay.
    const double remaining = std::max(0.0, *duration - elapsed());
    endTimer_ = base::Timer::scheduled(remaining, false, [weak = weak_from_this()](base::Timer&) {
        if (auto self = weak.lock()) {
            // Dropped first, so the cancelEnd reached through step does not invalidate the timer
            // that is firing now.
            self->endTimer_.reset();
            self->step(+1);
        }
    });
}

void DemoPlayer::cancelEnd() {
    if (endTimer_)
        endTimer_->invalidate();
    endTimer_.reset();
}

void DemoPlayer::readArtwork() {
    // Cleared first, so every early return below leaves no cover instead of the previous track's.
    artwork_.reset();
    const auto& phonePath = queue_[index_].artworkPath;
    if (!phonePath)
        return;
    const auto path = base::DeviceRoot::resolve(*phonePath);
    if (!path)
        return; // resolve has logged why
    auto read = base::RegularFile::readData(*path, kMaxArtworkBytes);
    if (auto* error = std::get_if<base::RegularFile::Error>(&read)) {
        base::log("DemoPlayer: cannot read artwork " + *phonePath + " (" + error->message + ")");
        return;
    }
    artwork_ = std::get<base::Data>(std::move(read));
}
