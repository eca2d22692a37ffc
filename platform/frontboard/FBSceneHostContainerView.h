#pragma once
// Shows the hosted app's screen (its view tree, drawn by the renderer as this
// view's content) while hosting is on; shows nothing while it is off. Holds
// the app weakly.
#include "platform/ui/View.h"

class SBApplication;

class FBSceneHostContainerView : public ui::View {
  public:
    FBSceneHostContainerView(gfx::Rect frame, std::weak_ptr<SBApplication> app);

    bool isHosting() const { return hosting_; }
    void setHosting(bool hosting);
    std::shared_ptr<const ui::View> hostedContent() const override;
    // The hosted screen changes under it; its picture is drawn afresh each frame.
    bool contentChangesWithTime() const override { return hosting_; }
    bool hasContent() const override { return hosting_; }
    std::string className() const override { return "FBSceneHostContainerView"; }

  private:
    std::weak_ptr<SBApplication> app_;
    bool hosting_ = false;
};
