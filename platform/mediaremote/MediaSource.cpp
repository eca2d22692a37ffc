/*
 * Stores a source's three change callbacks and calls them on request; an empty one is skipped, so
 * a source can signal whether or not a service is attached.
 */
#include "platform/mediaremote/MediaSource.h"

void MediaSource::setChangeHandlers(std::function<void()> infoChanged, std::function<void()> playingChanged,
                                    std::function<void()> volumeChanged) {
    infoChanged_ = std::move(infoChanged);
    playingChanged_ = std::move(playingChanged);
    volumeChanged_ = std::move(volumeChanged);
}

void MediaSource::infoDidChange() const {
    if (infoChanged_)
        infoChanged_();
}

void MediaSource::playingDidChange() const {
    if (playingChanged_)
        playingChanged_();
}

void MediaSource::volumeDidChange() const {
    if (volumeChanged_)
        volumeChanged_();
}
