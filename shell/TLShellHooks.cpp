/*
 * Ties the player to three moments in the shell's run. install() has to come first: it swaps the
 * methods and fills the saved pointers through which the replacements reach the shell's code. The
 * initial layout then builds the process-wide tuneletViewController and puts it under the root
 * folder controller. The other two replacements work on that same object, asking it to lay out or
 * to leave system-wide mode.
 */
#include "shell/TLShellHooks.h"

#include "common/TLShellServices.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/runtime/MethodHook.h"
#include "platform/springboard/SBIconController.h"
#include "platform/springboard/SBIconScrollView.h"
#include "platform/springboard/SBRootFolderController.h"
#include "platform/springboard/SpringBoard.h"
#include "player/TLViewController.h"
#include "shell/ProcessState.h"

// Null until install() hands their addresses to MSHookMessageEx, which writes the replaced
// implementation there; each replacement tests its pointer before calling through it.
void (*TLShellHooks::shellPerformInitialLayout_)(SBIconController&, int64_t) = nullptr;
void (*TLShellHooks::shellIconScrollViewLayoutSubviews_)(SBIconScrollView&) = nullptr;
void (*TLShellHooks::shellFrontDisplayDidChange_)(SpringBoard&, std::shared_ptr<SBApplication>) = nullptr;

void TLShellHooks::install() {
    auto& registry = rt::ClassRegistry::shared();
    MSHookMessageEx(registry.lookUp("SBIconController"), SBIconController::kPerformInitialLayout,
                    &TLShellHooks::performInitialLayout, &shellPerformInitialLayout_);
    MSHookMessageEx(registry.lookUp("SBIconScrollView"), SBIconScrollView::kLayoutSubviews,
                    &TLShellHooks::iconScrollViewLayoutSubviews, &shellIconScrollViewLayoutSubviews_);
    MSHookMessageEx(registry.lookUp("SpringBoard"), SpringBoard::kFrontDisplayDidChange,
                    &TLShellHooks::frontDisplayDidChange, &shellFrontDisplayDidChange_);
}

void TLShellHooks::performInitialLayout(SBIconController& self, int64_t orientation) {
    if (shellPerformInitialLayout_)
        shellPerformInitialLayout_(self, orientation);

    // Each step gives null when the one before it did, so a missing root folder or content view
    // still reaches initWithHomeScreenView, as a null scroll view.
    auto rootFolder = self._rootFolderController();
    auto content = rootFolder ? rootFolder->contentView() : nullptr;
    auto scrollView = content ? content->scrollView() : nullptr;
    // No test for an existing controller: every initial layout makes the process-wide one anew.
    tuneletViewController = TLViewController::initWithHomeScreenView(scrollView);

    if (auto parent = self._rootFolderController())
        parent->addChildViewController(tuneletViewController.get());
    if (tuneletViewController)
        tuneletViewController.get()->didMoveToParentViewController(self._rootFolderController().get());
}

void TLShellHooks::iconScrollViewLayoutSubviews(SBIconScrollView& self) {
    if (shellIconScrollViewLayoutSubviews_)
        shellIconScrollViewLayoutSubviews_(self);
    // self is not compared with the player's own scroll view, so a layout pass of another
    // SBIconScrollView lands here too.
    if (TLShellServices::isTabletIdiom())
        tuneletViewController.viewWillLayoutSubviews();
}

void TLShellHooks::frontDisplayDidChange(SpringBoard& self, std::shared_ptr<SBApplication> display) {
    if (shellFrontDisplayDidChange_)
        shellFrontDisplayDidChange_(self, display);
    if (tuneletViewController.mode() != PresentationMode::SystemWide)
        return;
    if (!display && TLShellServices::isAtHomescreen(self) && tuneletViewController.wantsHomeScreen()) {
        tuneletViewController.removeFromSystemWide();
        // Without this return the player just taken out of system-wide mode would be laid out
        // again below.
        return;
    }
    tuneletViewController.viewWillLayoutSubviews();
}
