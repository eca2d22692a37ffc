/*
 * Runs the home screen's first layout through a method-table entry that can be replaced. The call
 * looks up the current implementation in the registered class, and the built-in one attaches the
 * root folder controller to the window and sets laidOut_. Until that has happened
 * _rootFolderController answers null, so a caller that needs the controller has to lay out first.
 */
#include "platform/springboard/SBIconController.h"

#include "platform/runtime/ClassRegistry.h"
#include "platform/ui/Window.h"

rt::Class* SBIconController::registerClass() {
    // Once: defining the method again would drop a tweak's replacement.
    static rt::Class* const cls = [] {
        rt::Class* c = rt::ClassRegistry::shared().registerClass<SBIconController>("SBIconController");
        if (c)
            c->defineMethod(kPerformInitialLayout, &SBIconController::performInitialLayoutImpl);
        return c;
    }();
    return cls;
}

std::shared_ptr<SBIconController> SBIconController::sharedInstance() {
    return rt::sharedInstanceOf<SBIconController>("SBIconController");
}

SBIconController::SBIconController(std::shared_ptr<ui::Window> homeWindow,
                                   std::shared_ptr<SBRootFolderController> rootFolder)
    : homeWindow_(std::move(homeWindow)), rootFolder_(std::move(rootFolder)) {}

void SBIconController::_performInitialLayoutWithOrientation(int64_t orientation) {
    rt::Class* cls = registerClass();
    // A class that is not registered, or has no such entry, still gets the built-in layout, so the
    // home screen appears either way.
    auto imp = cls ? cls->method<PerformInitialLayoutIMP>(kPerformInitialLayout) : nullptr;
    (imp ? imp : &performInitialLayoutImpl)(*this, orientation);
}

std::shared_ptr<SBRootFolderController> SBIconController::_rootFolderController() const {
    return laidOut_ ? rootFolder_ : nullptr;
}

void SBIconController::performInitialLayoutImpl(SBIconController& self, int64_t /*orientation*/) {
    // The home screen is portrait only, whatever orientation is asked for.
    if (!self.laidOut_) {
        self.homeWindow_->setRootViewController(self.rootFolder_);
        self.laidOut_ = true;
    }
    self.homeWindow_->layoutIfNeeded();
}
