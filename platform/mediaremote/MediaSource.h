#pragma once
// What the media-remote service answers from: one player, built in or outside.
// MediaRemoteService holds the current source and turns its change signals
// into the service's notifications.
//
// Threading: main thread only.
#include "platform/mediaremote/MediaRemote.h"

#include <functional>
#include <optional>
#include <string>

class MediaSource {
  public:
    virtual ~MediaSource() = default;

    // The bundle id of the app whose song is loaded, playing or paused;
    // nothing when no song is loaded.
    virtual std::optional<std::string> nowPlayingApplication() const = 0;
    // The now-playing record (keys in MediaRemote.h); empty when nothing is loaded.
    virtual base::Dictionary nowPlayingInfo() const = 0;
    virtual bool isPlaying() const = 0;
    virtual void handleCommand(MRMediaRemoteCommand command) = 0;

    // Installed by the service for its current source; either may be empty.
    // Called synchronously when the change has taken effect.
    void setChangeHandlers(std::function<void()> infoChanged, std::function<void()> playingChanged);

  protected:
    void infoDidChange() const;
    void playingDidChange() const;

  private:
    std::function<void()> infoChanged_;
    std::function<void()> playingChanged_;
};
