/*
 * Reads and sets the output volume, asking the media source first and falling back to volume_, and
 * turns button presses into queued steps. A press remembers cancelGeneration_, and its task gives
 * up if a cancel call has raised the number since. Steps end in setVolume, so they post the same
 * notification as a direct change.
 */
#include "platform/springboard/SBMediaController.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SystemLog.h"
#include "platform/mediaremote/MediaRemoteService.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/springboard/SBApplicationController.h"
#include "platform/springboard/SBHUDController.h"

#include <algorithm>
#include <cmath>

std::shared_ptr<SBMediaController> SBMediaController::sharedInstance() {
    return rt::sharedInstanceOf<SBMediaController>("SBMediaController");
}

SBMediaController::SBMediaController(std::weak_ptr<SBHUDController> hud, float initialVolume)
    : hud_(std::move(hud)), volume_(std::clamp(initialVolume, 0.0f, 1.0f)) {}

// Null when the source names no app, the application controller is not registered, or no app has
// that bundle id.
std::shared_ptr<SBApplication> SBMediaController::nowPlayingApplication() const {
    std::optional<std::string> bundle = MediaRemoteService::shared().nowPlayingApplication();
    rt::Class* cls = rt::ClassRegistry::shared().lookUp("SBApplicationController");
    auto apps = cls ? cls->sharedInstance<SBApplicationController>() : nullptr;
    return bundle && apps ? apps->applicationWithBundleIdentifier(*bundle) : nullptr;
}

float SBMediaController::volume() const {
    return MediaRemoteService::shared().volume().value_or(volume_);
}

void SBMediaController::setVolume(float volume) {
    // Checked before the clamp, which cannot bring NaN into range because comparisons with it are
    // false.
    if (std::isnan(volume)) {
        base::log("SBMediaController: ignored a volume that is not a number");
        return;
    }
    volume = std::clamp(volume, 0.0f, 1.0f);
    // volume_ changes only when the source did not take the value, so the phone's own level
    // survives while a source has its own.
    if (!MediaRemoteService::shared().setVolume(volume))
        volume_ = volume;
    base::NotificationCenter::defaultCenter().post(kVolumeDidChangeNotification, nullptr, this);
}

void SBMediaController::_cancelPendingVolumeChange() {
    // Leaves eventActive_ as it is; a dropped step returns before clearing it.
    ++cancelGeneration_;
}

void SBMediaController::cancelVolumeEvent() {
    eventActive_ = false;
    ++cancelGeneration_;
}

void SBMediaController::pressVolumeButton(int direction) {
    if (direction == 0)
        return;
    eventActive_ = true;
    uint64_t generation = cancelGeneration_;
    // The shell outlives every queued task (it lives as long as the process).
    base::MainQueue::async([this, generation, direction] {
        if (generation != cancelGeneration_)
            return;
        eventActive_ = false;
        // In whole steps, so sixteen presses reach exactly 0 or 1.
        float steps = std::round(volume() / kVolumeStep) + (direction > 0 ? 1.0f : -1.0f);
        setVolume(steps * kVolumeStep);
        auto hud = hud_.lock();
        if (hud && !suppressHUD_)
            hud->showVolumeHUD(volume());
    });
}
