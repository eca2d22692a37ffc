#include "platform/mediaremote/MediaSource.h"

void MediaSource::setChangeHandlers(std::function<void()> infoChanged, std::function<void()> playingChanged) {
    infoChanged_ = std::move(infoChanged);
    playingChanged_ = std::move(playingChanged);
}

void MediaSource::infoDidChange() const {
    if (infoChanged_)
        infoChanged_();
}

void MediaSource::playingDidChange() const {
    if (playingChanged_)
        playingChanged_();
}
