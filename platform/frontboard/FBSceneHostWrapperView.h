#pragma once
// The view handed to a hosting requester; its hostContainerView draws the
// hosted app's screen.
#include "platform/frontboard/FBSceneHostContainerView.h"

class FBSceneHostWrapperView : public ui::View {
  public:
    static std::shared_ptr<FBSceneHostWrapperView> make(gfx::Rect frame, std::weak_ptr<SBApplication> app);
    explicit FBSceneHostWrapperView(gfx::Rect frame) : ui::View(frame) {}

    const std::shared_ptr<FBSceneHostContainerView>& hostContainerView() const { return container_; }
    std::string className() const override { return "FBSceneHostWrapperView"; }

  private:
    std::shared_ptr<FBSceneHostContainerView> container_;
};
