#pragma once
// The shell integration's process-wide state: the one controller and the
// settings bundle, both kept for the life of the shell process. Main thread
// only (the load initialisers write prefsBundle on the loading thread before
// anything reads it). The player's own process-wide values are in
// player/PlayerState.h.
#include "shell/TLControllerReference.h"

#include <memory>

namespace base {
class Bundle;
}

// The one controller, made by the shell's first home-screen layout.
extern TLControllerReference tuneletViewController;
// "/Library/PreferenceBundles/Tunelet12Prefs.bundle"; empty when it is missing.
extern std::shared_ptr<base::Bundle> prefsBundle;

// Releases the controller and the bundle and puts all of the tweak's
// process-wide state, the player's too, back to its load-time values.
void resetProcessState();
