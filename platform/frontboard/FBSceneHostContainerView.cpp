#include "platform/frontboard/FBSceneHostContainerView.h"

#include "platform/springboard/SBApplication.h"

FBSceneHostContainerView::FBSceneHostContainerView(gfx::Rect frame, std::weak_ptr<SBApplication> app)
    : ui::View(frame), app_(std::move(app)) {}

void FBSceneHostContainerView::setHosting(bool hosting) {
    if (hosting == hosting_)
        return;
    hosting_ = hosting;
    setNeedsDisplay();
}

std::shared_ptr<const ui::View> FBSceneHostContainerView::hostedContent() const {
    auto app = app_.lock();
    if (!hosting_ || !app || !app->isRunning())
        return nullptr;
    // The screen's root view sits at the origin of the app's window, which is
    // where this view's own coordinates start.
    return app->screen()->view();
}
