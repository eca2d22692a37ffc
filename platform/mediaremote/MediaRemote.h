#pragma once
// The media-remote service's calls, keys and notifications, with the phone's
// names. Answers come from MediaRemoteService's current source.
//
// Threading: call from the main thread. Handlers run later, once, on the queue
// given, never before the call returns; the pending request keeps the handler
// (and what it captured) alive until it has run.
#include "platform/base/RunLoop.h"
#include "platform/base/Value.h"

#include <functional>

// Now-playing record keys. Types: title and artist strings, artwork data (the
// encoded image bytes as the app has them), duration and elapsed time doubles
// in seconds, time stamp a base::Date. The elapsed time is the position at the
// moment of the time stamp. A field the app does not have is absent.
inline constexpr char kMRMediaRemoteNowPlayingInfoTitle[] = "kMRMediaRemoteNowPlayingInfoTitle";
inline constexpr char kMRMediaRemoteNowPlayingInfoArtist[] = "kMRMediaRemoteNowPlayingInfoArtist";
inline constexpr char kMRMediaRemoteNowPlayingInfoArtworkData[] = "kMRMediaRemoteNowPlayingInfoArtworkData";
inline constexpr char kMRMediaRemoteNowPlayingInfoDuration[] = "kMRMediaRemoteNowPlayingInfoDuration";
inline constexpr char kMRMediaRemoteNowPlayingInfoElapsedTime[] = "kMRMediaRemoteNowPlayingInfoElapsedTime";
inline constexpr char kMRMediaRemoteNowPlayingInfoTimestamp[] = "kMRMediaRemoteNowPlayingInfoTimestamp";

// Posted on base::NotificationCenter::defaultCenter(), on the main thread, with
// no sender and no payload: the first whenever the record changes in more than
// its moving position (track change, seek, a field removed, source switched),
// the second whenever playback starts or stops.
inline constexpr char kMRMediaRemoteNowPlayingInfoDidChangeNotification[] =
    "kMRMediaRemoteNowPlayingInfoDidChangeNotification";
inline constexpr char kMRMediaRemoteNowPlayingApplicationIsPlayingDidChangeNotification[] =
    "kMRMediaRemoteNowPlayingApplicationIsPlayingDidChangeNotification";

// The commands the service carries out; every other number is ignored.
enum MRMediaRemoteCommand : int {
    kMRTogglePlayPause = 2,
    kMRNextTrack = 4,
    kMRPreviousTrack = 5,
};

// The record as it stands when the call is made (empty when nothing is loaded).
void MRMediaRemoteGetNowPlayingInfo(base::Queue& queue, std::function<void(const base::Dictionary&)> handler);
// Whether the now-playing application plays, as it stands when the call is made.
void MRMediaRemoteGetNowPlayingApplicationIsPlaying(base::Queue& queue, std::function<void(bool)> handler);
// Carries out the command at once on the current source; `options` is not read.
void MRMediaRemoteSendCommand(int command, const base::Dictionary* options);
