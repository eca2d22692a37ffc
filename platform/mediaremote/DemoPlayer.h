#pragma once
// The built-in Music app's player ("com.apple.Music"): a playlist that plays
// on the main run loop's clock, so virtual time runs it instantly and exactly.
// The position is the elapsed time at the last change plus the clock's advance
// since, while playing; a timer at the track's end moves on to the next track
// (after the last comes the first again).
//
// Not running until launch() or its first play; that first play calls the
// launch handler so the shell can start the app in the background. Nothing is
// loaded before the first play or load(): the record is empty and there is no
// now-playing application.
//
// Signals: the info change on every track change, seek, load, stop and field
// removal; the playing change on every start and stop.
//
// Threading: main thread only. Hold it in a std::shared_ptr (the end timer
// refers back to it weakly).
#include "platform/base/Timer.h"
#include "platform/mediaremote/DemoTrack.h"
#include "platform/mediaremote/MediaSource.h"

#include <memory>
#include <vector>

class DemoPlayer final : public MediaSource, public std::enable_shared_from_this<DemoPlayer> {
  public:
    static constexpr char kBundleIdentifier[] = "com.apple.Music";
    // Artwork files larger than this are not read. The app holds a track's file whole while it
    // is loaded (everyone who asks shares those bytes, and the decoder streams rows out of them),
    // so this is what one cover may cost: room for the largest picture the decoder accepts
    // (Image::kMaxPixels, 8192 px square) as a PNG or JPEG of any real picture; only a
    // barely compressed file of that size is refused.
    static constexpr size_t kMaxArtworkBytes = 128 * 1024 * 1024;

    static std::vector<DemoTrack> builtInPlaylist();

    explicit DemoPlayer(std::vector<DemoTrack> playlist = builtInPlaylist());
    ~DemoPlayer() override;
    DemoPlayer(const DemoPlayer&) = delete;
    DemoPlayer& operator=(const DemoPlayer&) = delete;

    std::optional<std::string> nowPlayingApplication() const override;
    base::Dictionary nowPlayingInfo() const override;
    bool isPlaying() const override { return playing_; }
    void handleCommand(MRMediaRemoteCommand command) override;

    bool isRunning() const { return running_; }
    // The shell opened the app itself; no launch handler call.
    void launch() { running_ = true; }
    void setLaunchHandler(std::function<void()> handler) { launchHandler_ = std::move(handler); }

    // Plays the current track, loading the playlist's current one if nothing is loaded.
    void play();
    void pause();
    void togglePlayPause();
    // Seconds into a track after which "previous" starts it again, as on the phone.
    static constexpr double kPreviousRestartsAfter = 3;

    // Moves to the next or previous track, keeping play or pause; nothing when
    // nothing is loaded. More than kPreviousRestartsAfter seconds into the
    // track, previous starts the track again instead.
    void next();
    void previous();
    // Unloads: not playing, nothing loaded. The next play starts the current track afresh.
    void stop();
    // Makes `track` the current one, paused at its elapsed time; it joins the
    // playlist right after the track that was current. Non-finite or negative
    // times are logged and dropped.
    void load(DemoTrack track);
    // Seconds, clamped to 0 .. duration.
    void seek(double seconds);
    void removeField(DemoTrack::Field field);

    // What the app's screen shows. Nothing / zero when nothing is loaded.
    const DemoTrack* currentTrack() const { return loaded_ ? &queue_[index_] : nullptr; }
    const base::Data* artworkData() const { return artwork_ ? &*artwork_ : nullptr; }
    // Seconds into the current track, now.
    double elapsed() const;

  private:
    static double now();
    void changeTrack(size_t index, double position);
    void step(int direction);
    void setAnchor(double position);
    void scheduleEnd();
    void cancelEnd();
    void readArtwork();

    std::vector<DemoTrack> queue_;
    size_t index_ = 0;
    bool loaded_ = false;
    bool playing_ = false;
    bool running_ = false;
    std::optional<base::Data> artwork_;
    // Position at the last change and the absolute time of that change.
    double anchorElapsed_ = 0;
    double anchorTime_ = 0;
    std::shared_ptr<base::Timer> endTimer_;
    std::function<void()> launchHandler_;
};
