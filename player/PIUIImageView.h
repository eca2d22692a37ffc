#pragma once
// The artwork view. It counts every point as inside; it is made with user
// interaction off, so touches never reach that test.
#include "platform/ui/ImageView.h"

class PIUIImageView : public ui::ImageView {
  public:
    using ui::ImageView::ImageView;

    bool pointInside(gfx::Point point, const ui::Event* event) override;
    std::string className() const override { return "PIUIImageView"; }
};
