#pragma once
// The one simulated shell of the test process (booted without tweaks on the
// virtual clock) and a media source whose record and playing state a test sets.
#include "platform/mediaremote/MediaSource.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mediatest {

class SettableSource : public MediaSource {
  public:
    base::Dictionary record;
    bool playing = false;
    std::optional<std::string> app;

    void setRecord(base::Dictionary r) {
        record = std::move(r);
        infoDidChange();
    }
    void setPlaying(bool p) {
        playing = p;
        playingDidChange();
    }

    std::optional<std::string> nowPlayingApplication() const override { return app; }
    base::Dictionary nowPlayingInfo() const override { return record; }
    bool isPlaying() const override { return playing; }
    void handleCommand(MRMediaRemoteCommand) override {}
};

// The clock's absolute time now, as the model reads it.
double absoluteNow();

// An RGB JPEG of one colour.

} // namespace mediatest
