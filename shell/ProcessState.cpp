#include "shell/ProcessState.h"

#include "platform/base/Bundle.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/ProgressView.h"
#include "player/TLBaseView.h"
#include "player/TLViewController.h"

TLControllerReference tuneletViewController;
std::shared_ptr<base::Bundle> prefsBundle;
std::shared_ptr<TLBaseView> containerView;
std::shared_ptr<ui::ProgressView> progressView;
std::shared_ptr<base::UserDefaults> preferences;
gfx::Point tuneletCenterRef{0, 0};
gfx::Point grabberCenterRef{0, 0};
float tuneletScale = 0;
float backgroundOpacity = 1.0f;
bool darkDefaultImage = true;
int32_t selectedHomePage = 1;
