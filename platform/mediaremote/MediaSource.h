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

    // The playing app's own output volume, 0 .. 1, where the source has one it
    // can set (a desktop player's); nothing when the phone's volume applies.
    virtual std::optional<float> volume() const { return std::nullopt; }
    // Sets that volume (clamped to 0 .. 1); false, and nothing done, when the
    // source has none. The new value is answered at once; the volume handler
    // is not called for it.
    virtual bool setVolume(float) { return false; }

    // Installed by the service for its current source; any may be empty.
    // Called synchronously when the change has taken effect; the volume
    // handler for changes made elsewhere (in the player, or a switch of player).
    void setChangeHandlers(std::function<void()> infoChanged, std::function<void()> playingChanged,
                           std::function<void()> volumeChanged);

  protected:
    void infoDidChange() const;
    void playingDidChange() const;
    void volumeDidChange() const;

  private:
    std::function<void()> infoChanged_;
    std::function<void()> playingChanged_;
    std::function<void()> volumeChanged_;
};
