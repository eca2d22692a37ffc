#include "platform/mediaremote/MediaRemote.h"

#include "platform/mediaremote/MediaRemoteService.h"

// The answer is taken now and delivered through the queue, so it never runs
// inside the call and a global queue never reads the source off the main thread.
void MRMediaRemoteGetNowPlayingInfo(base::Queue& queue,
                                    std::function<void(const base::Dictionary&)> handler) {
    queue.async([info = MediaRemoteService::shared().nowPlayingInfo(), handler = std::move(handler)] {
        if (handler)
            handler(info);
    });
}

void MRMediaRemoteGetNowPlayingApplicationIsPlaying(base::Queue& queue, std::function<void(bool)> handler) {
    queue.async([playing = MediaRemoteService::shared().isPlaying(), handler = std::move(handler)] {
        if (handler)
            handler(playing);
    });
}

void MRMediaRemoteSendCommand(int command, const base::Dictionary* /*options*/) {
    MediaRemoteService::shared().sendCommand(command);
}
