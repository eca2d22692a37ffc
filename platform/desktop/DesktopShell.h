#pragma once
// The shell stand-in on a real desktop. It boots the simulated shell's
// classes (the ones the player looks up by name) with the desktop's usable
// area as the screen and the desktop's own programs as the apps (none runs
// inside the shell; opening one goes to `openOutside`), loads the tweak, and
// shows none of the phone's windows: only the player's system-wide window is
// drawn.
//
// A desktop has no home screen: the player is always shown system-wide. At
// boot, and after every settings reload (the player then leaves the
// system-wide window for the home screen or for nowhere), the host sends the
// dispatcher's show action, or show-grabber when the player is the grabber;
// the settings' home-screen switch and page therefore change nothing here.
//
// The settings' default app names a program of the desktop (a desktop entry
// id); the host installs an app of that id so the player can open it, and
// lists the desktop's audio players (and the phone's default, standing for
// the desktop's default audio player) in the installation cache that the
// settings' app list reads, so settings-sim offers them.
//
// Main thread only; one per process, living as long as it.
#include "platform/graphics/Geometry.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class SBApplication;
namespace ui {
class View;
class ViewController;
} // namespace ui

namespace desktop {

class DesktopShell {
  public:
    static constexpr char kShowListener[] = "com.tunelet12.show";
    static constexpr char kShowGrabberListener[] = "com.tunelet12.show-grabber";
    static constexpr char kSettingsChanged[] = "com.vantor.tunelet12/prefchanged";

    using Opener = std::function<void(const std::shared_ptr<SBApplication>&)>;

    // Once per process: `screen` in points (one pixel each).
    void boot(gfx::Size screen, double scale, Opener openOutside);

    // The player's controller, found by its class name; nothing before boot or without the tweak.
    std::shared_ptr<ui::ViewController> controller() const;
    // The player view as it shows now (presentation values): its frame on the screen and its
    // corner radius there, in points; nothing while it is not shown system-wide.
    struct PlayerFrame {
        gfx::Rect rect;
        double cornerRadius = 0;
    };
    std::optional<PlayerFrame> playerFrame() const;
    // Shows the player system-wide in the form it has, at its place at once (no placing
    // animation); nothing when it is already.
    void showPlayer();
    // Puts the player (as it shows now) with its frame's top left at `origin` (points on the
    // screen) and keeps that as its place: the place in its settings, which it then reloads.
    void placePlayer(gfx::Point origin);
    // The settings' default app, installed as an app if no app has its id yet.
    void installDefaultApp();
    // Lists the desktop's audio players in the installation cache (found on the global queue,
    // written on the main thread).
    void publishApps();
    // The screen changed size or scale (another display, a panel came or went): the player's
    // window takes the new size and the player is laid out again in it. `scale` pixels per point.
    void resizeScreen(gfx::Size screen, double scale);

  private:
    std::shared_ptr<ui::View> playerView() const;
    std::optional<bool> flag(const char* key) const;
};

} // namespace desktop
