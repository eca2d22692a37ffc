#pragma once
// The tweak's process-wide state: every value that lives outside an object for
// the life of the shell process. Initial values are those at load. Main thread
// only (the load initialisers write prefsBundle on the loading thread before
// anything reads it).
#include "shell/TLControllerReference.h"

#include "platform/graphics/Geometry.h"

#include <cstdint>
#include <memory>

namespace base {
class Bundle;
class UserDefaults;
} // namespace base
namespace ui {
class ProgressView;
}
class TLBaseView;

// The one controller, made by the shell's first home-screen layout.
extern TLControllerReference tuneletViewController;
// "/Library/PreferenceBundles/Tunelet12Prefs.bundle"; empty when it is missing.
extern std::shared_ptr<base::Bundle> prefsBundle;
// The full-size holder of the player; rebuilt at every settings change.
extern std::shared_ptr<TLBaseView> containerView;
extern std::shared_ptr<ui::ProgressView> progressView;
// The store of the settings domain made by the last settings load.
extern std::shared_ptr<base::UserDefaults> preferences;
// Where the full player and the grabber stand: each coordinate the fraction of
// the container's free room (container size minus player size) before the player.
extern gfx::Point tuneletCenterRef;
extern gfx::Point grabberCenterRef;
extern float tuneletScale;
extern float backgroundOpacity;
extern bool darkDefaultImage;
// Index (from 0) of the home-screen page the player is laid on.
extern int32_t selectedHomePage;
