/*
 * Forwards each query and command to the current source, with neutral answers when there is none,
 * and turns the source's change callbacks into notifications. The callbacks are plain functions
 * that carry no data, so observers have to ask the service again for the new state.
 */
#include "platform/mediaremote/MediaRemoteService.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/SystemLog.h"
#include "platform/mediaremote/DemoPlayer.h"

namespace {

void postInfoChanged() {
    base::NotificationCenter::defaultCenter().post(kMRMediaRemoteNowPlayingInfoDidChangeNotification);
}

void postPlayingChanged() {
    base::NotificationCenter::defaultCenter().post(
        kMRMediaRemoteNowPlayingApplicationIsPlayingDidChangeNotification);
}

void postVolumeChanged() {
    base::NotificationCenter::defaultCenter().post(kSystemVolumeDidChangeNotification);
}

} // namespace

MediaRemoteService& MediaRemoteService::shared() {
    static MediaRemoteService* service = new MediaRemoteService(); // lives as long as the process
    return *service;
}

// source_ copies demoPlayer_, which relies on demoPlayer_ being declared first in the class.
MediaRemoteService::MediaRemoteService() : demoPlayer_(std::make_shared<DemoPlayer>()), source_(demoPlayer_) {
    connect();
}

void MediaRemoteService::connect() {
    if (source_)
        source_->setChangeHandlers(postInfoChanged, postPlayingChanged, postVolumeChanged);
}

void MediaRemoteService::setSource(std::shared_ptr<MediaSource> source) {
    // Asked before the swap, because the volume notification is also due when only the old source
    // had a volume.
    const bool hadVolume = volume().has_value();
    // Detached before connect() attaches the new source, so setting the same source again leaves
    // it connected.
    if (source_)
        source_->setChangeHandlers({}, {}, {});
    source_ = std::move(source);
    connect();
    postInfoChanged();
    postPlayingChanged();
    if (hadVolume || volume())
        postVolumeChanged();
}

std::optional<std::string> MediaRemoteService::nowPlayingApplication() const {
    return source_ ? source_->nowPlayingApplication() : std::nullopt;
}

base::Dictionary MediaRemoteService::nowPlayingInfo() const {
    return source_ ? source_->nowPlayingInfo() : base::Dictionary{};
}

bool MediaRemoteService::isPlaying() const {
    return source_ && source_->isPlaying();
}

void MediaRemoteService::sendCommand(int command) {
    // The number is matched before the cast, so a source receives only the three enumerated
    // commands.
    switch (command) {
    case kMRTogglePlayPause:
    case kMRNextTrack:
    case kMRPreviousTrack:
        if (source_)
            source_->handleCommand(MRMediaRemoteCommand(command));
        return;
    default:
        base::log("MediaRemote: command " + std::to_string(command) + " is not supported, ignored");
    }
}

std::optional<float> MediaRemoteService::volume() const {
    return source_ ? source_->volume() : std::nullopt;
}

bool MediaRemoteService::setVolume(float volume) {
    return source_ && source_->setVolume(volume);
}
