#pragma once
// The process's one media-remote service: it answers the MRMediaRemote calls
// from its current source and posts the service's two notifications when that
// source says it changed. The built-in Music app's DemoPlayer is the source
// until another is set.
//
// Threading: main thread only. The service lives as long as the process.
#include "platform/mediaremote/MediaSource.h"

#include <memory>

class DemoPlayer;

// The system's volume notification, on the default notification centre. The
// shell's media controller posts it for the volumes it sets; the service
// posts it when the source's own volume changes elsewhere.
inline constexpr char kSystemVolumeDidChangeNotification[] =
    "AVSystemController_SystemVolumeDidChangeNotification";

class MediaRemoteService {
  public:
    static MediaRemoteService& shared();

    // Replaces the source (nullptr: none, an empty record, not playing,
    // commands ignored). The old source no longer reaches the notifications.
    // Posts both notifications, since what plays has changed, and the volume
    // notification when either source has a volume of its own.
    void setSource(std::shared_ptr<MediaSource> source);
    std::shared_ptr<MediaSource> source() const { return source_; }

    // The built-in Music app's player; it stays alive (and scriptable) while
    // another source is current.
    const std::shared_ptr<DemoPlayer>& demoPlayer() const { return demoPlayer_; }

    // What the shell's SBMediaController reports as nowPlayingApplication:
    // the source's app while it has a song loaded, else nothing.
    std::optional<std::string> nowPlayingApplication() const;
    base::Dictionary nowPlayingInfo() const;
    bool isPlaying() const;
    // 2, 4 and 5 reach the source; other numbers are logged and ignored.
    void sendCommand(int command);
    // The source's own output volume (MediaSource::volume); nothing when the
    // phone's volume applies.
    std::optional<float> volume() const;
    // False when the source has no volume of its own.
    bool setVolume(float volume);

  private:
    MediaRemoteService();
    void connect();

    std::shared_ptr<DemoPlayer> demoPlayer_;
    std::shared_ptr<MediaSource> source_;
};
