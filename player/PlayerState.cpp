/*
 * Defines the player's shared values and the one function that puts them back. Definitions and
 * reset read the same constants, so a changed initial value reaches both.
 */
#include "player/PlayerState.h"

#include "common/TLBaseView.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/ProgressView.h"

namespace {
constexpr gfx::Point kInitialCenterRef{0, 0};
constexpr float kInitialScale = 0;
constexpr float kInitialBackgroundOpacity = 1.0f;
constexpr bool kInitialDarkDefaultImage = true;
// Pages count from 0, so this is the second page.
constexpr int32_t kInitialHomePage = 1;
} // namespace

std::shared_ptr<TLBaseView> containerView;
std::shared_ptr<ui::ProgressView> progressView;
std::shared_ptr<base::UserDefaults> preferences;
gfx::Point tuneletCenterRef = kInitialCenterRef;
gfx::Point grabberCenterRef = kInitialCenterRef;
float tuneletScale = kInitialScale;
float backgroundOpacity = kInitialBackgroundOpacity;
bool darkDefaultImage = kInitialDarkDefaultImage;
int32_t selectedHomePage = kInitialHomePage;

void resetPlayerState() {
    // Null before the container is first made and after an earlier reset, so resetting twice is
    // harmless.
    if (containerView)
        containerView->removeFromSuperview();
    containerView.reset();
    progressView.reset();
    // Lets go of the store without calling synchronize.
    preferences.reset();
    tuneletCenterRef = grabberCenterRef = kInitialCenterRef;
    tuneletScale = kInitialScale;
    backgroundOpacity = kInitialBackgroundOpacity;
    darkDefaultImage = kInitialDarkDefaultImage;
    selectedHomePage = kInitialHomePage;
}
