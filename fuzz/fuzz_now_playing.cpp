// A now-playing record of arbitrary content (the bytes are read as a property
// list; anything but a dictionary is an empty record) answered by the
// media-remote service and taken through the model's song and position steps,
// playing for a few virtual seconds so the position timer runs too.
#include "media/QVMediaViewController.h"
#include "platform/base/Clock.h"
#include "platform/base/PropertyList.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SystemLog.h"
#include "platform/mediaremote/MediaRemoteService.h"
#include "platform/mediaremote/MediaSource.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace {

class FuzzSource : public MediaSource {
  public:
    std::optional<std::string> nowPlayingApplication() const override { return "com.apple.Music"; }
    base::Dictionary nowPlayingInfo() const override { return record; }
    bool isPlaying() const override { return playing; }
    void handleCommand(MRMediaRemoteCommand) override {}

    void change(base::Dictionary next, bool play) {
        record = std::move(next);
        playing = play;
        infoDidChange();
        playingDidChange();
    }

    base::Dictionary record;
    bool playing = false;
};

class FuzzModel : public QVMediaViewController {
  public:
    void songUpdateWithName(const std::string& name, const std::string& artist,
                            std::shared_ptr<const gfx::Image> artwork, const ColorScheme& scheme) override {
        QVMediaViewController::songUpdateWithName(name, artist, artwork, scheme);
        if (scheme.size() < 2 || scheme.size() > 8)
            __builtin_trap();
    }
};

std::shared_ptr<FuzzSource> source;
std::shared_ptr<FuzzModel> model;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    base::SystemLog::shared().setMirrorsToStderr(false);
    base::RunLoop::main().setClock(std::make_shared<base::VirtualClock>());
    source = std::make_shared<FuzzSource>();
    MediaRemoteService::shared().setSource(source);
    model = std::make_shared<FuzzModel>();
    if (!model->init())
        __builtin_trap();
    base::RunLoop::main().runUntilIdle();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto value = base::PropertyList::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    const base::Dictionary* record = value ? value->asDictionary() : nullptr;
    // The last byte decides whether the song plays, so the fuzzer can flip it.
    bool play = size > 0 && (data[size - 1] & 1);
    source->change(record ? *record : base::Dictionary{}, play);
    base::RunLoop::main().runFor(2.5);
    // Stopped again, so no position timer carries over into the next input.
    source->change({}, false);
    base::RunLoop::main().runUntilIdle();
    base::SystemLog::shared().clear();
    return 0;
}
