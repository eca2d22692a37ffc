#pragma once
// The shell's media controller (class "SBMediaController"): the system output
// volume, the volume overlay switch, the hardware volume buttons and which
// app plays now.
//
// Volume is single precision, 0 .. 1; every setVolume: posts
// "AVSystemController_SystemVolumeDidChangeNotification" on the default
// notification centre. While the media source has a volume of its own (a
// followed desktop player's), that is the volume read and set here, buttons
// and overlay included; the phone's own level is kept for when it has none. A volume button press starts a
// volume event and queues one step of 1/16 for the next main-queue turn; the step shows the overlay unless
// suppressHUD is set. _cancelPendingVolumeChange drops a queued step, cancelVolumeEvent ends the event (and
// drops its step).
//
// Main thread only. The overlay controller is held weakly.
#include "platform/mediaremote/MediaRemoteService.h"

#include <memory>
#include <optional>
#include <string>

class SBApplication;
class SBHUDController;

class SBMediaController {
  public:
    static constexpr const char* kVolumeDidChangeNotification = kSystemVolumeDidChangeNotification;
    static constexpr float kVolumeStep = 1.0f / 16;

    // The registry class's shared instance; nothing when the class is left out.
    static std::shared_ptr<SBMediaController> sharedInstance();

    explicit SBMediaController(std::weak_ptr<SBHUDController> hud, float initialVolume = 0.5f);

    // The app the media source says plays (it must be installed), else nothing.
    std::shared_ptr<SBApplication> nowPlayingApplication() const;

    float volume() const;
    // Clamped to 0 .. 1; a value that is not a number is logged and ignored.
    void setVolume(float volume);
    bool suppressHUD() const { return suppressHUD_; }
    void setSuppressHUD(bool suppress) { suppressHUD_ = suppress; }
    void _cancelPendingVolumeChange();
    void cancelVolumeEvent();
    bool isVolumeEventActive() const { return eventActive_; }

    // A hardware button: +1 up, -1 down.
    void pressVolumeButton(int direction);

  private:
    std::weak_ptr<SBHUDController> hud_;
    float volume_;
    bool suppressHUD_ = false;
    bool eventActive_ = false;
    // Bumped by the cancel calls; a queued step made before the bump is dropped.
    uint64_t cancelGeneration_ = 0;
};
