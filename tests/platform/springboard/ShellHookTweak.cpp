// A tweak library for the shell tests: it replaces the shell's three hookable
// methods and logs what it sees before and after calling the shell's own.
#include "platform/base/SystemLog.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/runtime/Initializer.h"
#include "platform/runtime/KeyValue.h"
#include "platform/runtime/MethodHook.h"
#include "platform/springboard/SBIconController.h"
#include "platform/springboard/SpringBoard.h"

#include <string>

namespace {

// These slots receive the methods that were replaced, one for each hook below. A hook calls
// through its slot without a null check, so the slot must be filled before the hook can run.
SBIconController::PerformInitialLayoutIMP previousInitialLayout = nullptr;
SBIconScrollView::LayoutSubviewsIMP previousScrollLayout = nullptr;
SpringBoard::FrontDisplayDidChangeIMP previousFrontDisplay = nullptr;

void initialLayout(SBIconController& self, int64_t orientation) {
    bool before = self._rootFolderController() != nullptr;
    previousInitialLayout(self, orientation);
    // The controller is tested first, so a missing one gives after=0 and is not dereferenced.
    bool after = self._rootFolderController() && self._rootFolderController()->contentView()->scrollView();
    base::log("hook initial-layout " + std::to_string(orientation) + " before=" + std::to_string(before) +
              " after=" + std::to_string(after));
}

void scrollLayout(SBIconScrollView& self) {
    previousScrollLayout(self);
    // The size check must come before the index. The second page counts as placed when its left
    // edge lies exactly one page width in, such as x = 375 on a scroll view 375 wide.
    bool placed =
        self.subviews().size() > 1 && self.subviews()[1]->frame().origin.x == self.bounds().size.width;
    base::log("hook scroll-layout placed=" + std::to_string(placed));
}

void frontDisplay(SpringBoard& self, std::shared_ptr<SBApplication> display) {
    // Taken before the call, because the shell's own method changes the top display. A null
    // display matches when nothing is on top.
    bool before = self._accessibilityTopDisplay() == display;
    previousFrontDisplay(self, display);
    // The lookup can come back empty and the value may not be a boolean; both log home=0.
    auto atHome = rt::valueForKey(self, "_atHomescreen");
    bool home = atHome && std::get<base::Value>(*atHome).asBool().value_or(false);
    base::log("hook front " + (display ? display->bundleIdentifier() : std::string("none")) +
              " before=" + std::to_string(before) + " after=" +
              std::to_string(self._accessibilityTopDisplay() == display) + " home=" + std::to_string(home));
}

rt::Initializer hooks([] {
    auto& registry = rt::ClassRegistry::shared();
    MSHookMessageEx(registry.lookUp("SBIconController"), SBIconController::kPerformInitialLayout,
                    &initialLayout, &previousInitialLayout);
    MSHookMessageEx(registry.lookUp("SBIconScrollView"), SBIconScrollView::kLayoutSubviews, &scrollLayout,
                    &previousScrollLayout);
    MSHookMessageEx(registry.lookUp("SpringBoard"), SpringBoard::kFrontDisplayDidChange, &frontDisplay,
                    &previousFrontDisplay);
});

} // namespace
