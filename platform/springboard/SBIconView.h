#pragma once
// One app icon on the home screen: a rounded square in the app's colour with
// its initial, and its name below. A tap opens the app.
#include "platform/ui/View.h"

#include <functional>
#include <string>

class SBApplication;

class SBIconView : public ui::View {
  public:
    static constexpr double kIconSide = 60;
    static constexpr double kLabelHeight = 16;

    // `onTap` gets the app; the app is held weakly.
    static std::shared_ptr<SBIconView> make(const std::shared_ptr<SBApplication>& app, gfx::Point origin,
                                            std::function<void(const std::shared_ptr<SBApplication>&)> onTap);
    explicit SBIconView(gfx::Rect frame) : ui::View(frame) {}
    std::string className() const override { return "SBIconView"; }
    std::shared_ptr<SBApplication> application() const { return app_.lock(); }

  private:
    std::weak_ptr<SBApplication> app_;
};
