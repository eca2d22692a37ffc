/*
 * Holds the process-wide controller and settings bundle, and drops both before resetting the
 * player's own state.
 */
#include "shell/ProcessState.h"

#include "platform/base/Bundle.h"
#include "player/PlayerState.h"
#include "player/TLViewController.h"

TLControllerReference tuneletViewController;
std::shared_ptr<base::Bundle> prefsBundle;

void resetProcessState() {
    tuneletViewController = nullptr;
    prefsBundle.reset();
    resetPlayerState();
}
