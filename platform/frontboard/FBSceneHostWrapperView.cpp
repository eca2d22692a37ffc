/*
 * Builds a wrapper view and the container that fills it, and keeps the container both as a subview
 * and as a member.
 */
#include "platform/frontboard/FBSceneHostWrapperView.h"

std::shared_ptr<FBSceneHostWrapperView> FBSceneHostWrapperView::make(gfx::Rect frame,
                                                                     std::weak_ptr<SBApplication> app) {
    auto view = std::make_shared<FBSceneHostWrapperView>(frame);
    // The container's frame is in the wrapper's coordinates: a wrapper at (20, 40) still gets a
    // container at (0, 0).
    view->container_ =
        std::make_shared<FBSceneHostContainerView>(gfx::Rect{{0, 0}, frame.size}, std::move(app));
    view->container_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
    view->addSubview(view->container_);
    return view;
}
