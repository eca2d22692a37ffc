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

class MediaRemoteService {
  public:
    static MediaRemoteService& shared();

    // Replaces the source (nullptr: none, an empty record, not playing,
    // commands ignored). The old source no longer reaches the notifications.
    // Posts both notifications, since what plays has changed.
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

  private:
    MediaRemoteService();
    void connect();

    std::shared_ptr<DemoPlayer> demoPlayer_;
    std::shared_ptr<MediaSource> source_;
};
