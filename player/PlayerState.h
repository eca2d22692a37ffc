#pragma once
// The player's values that live outside an object for the life of the shell
// process: its views' holder, the settings store and what was read from it.
// Initial values are those at load. Main thread only.
#include "platform/graphics/Geometry.h"

#include <cstdint>
#include <memory>

namespace base {
class UserDefaults;
}
namespace ui {
class ProgressView;
}
class TLBaseView;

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

// Takes the container off screen and puts every value above back to its
// load-time value, as if the tweak had just been loaded.
void resetPlayerState();
