#pragma once
// A thin horizontal bar showing progress from 0 to 1: the track across the
// whole width and the filled part from the left edge. The bar is the style's
// height (2 points for both styles) at the top of the bounds, however tall the
// view is made, as on the platform. Main thread only.
#include "platform/graphics/Color.h"
#include "platform/ui/View.h"

namespace ui {

// The platform's raw values.
enum class ProgressViewStyle : int { Default = 0, Bar = 1 };

class ProgressView : public View {
  public:
    static constexpr double kBarHeight = 2;
    // The platform's defaults: the system tint for the filled part, light grey for the track.
    static constexpr gfx::Color kDefaultProgressTint = gfx::Color::rgba(0, 122 / 255.0, 1);
    static constexpr gfx::Color kDefaultTrackTint = gfx::Color::rgba(182 / 255.0, 182 / 255.0, 182 / 255.0);

    explicit ProgressView(gfx::Rect frame = {});
    // Made with the style's height and no width, as the platform's initWithProgressViewStyle:.
    explicit ProgressView(ProgressViewStyle style);

    ProgressViewStyle style() const { return style_; }
    void setStyle(ProgressViewStyle style);
    double progress() const { return progress_; }
    // Pinned to 0..1; not a number counts as 0.
    void setProgress(double progress);
    gfx::Color progressTintColor() const { return progressTint_; }
    void setProgressTintColor(gfx::Color color);
    gfx::Color trackTintColor() const { return trackTint_; }
    void setTrackTintColor(gfx::Color color);

    // The bar and its filled part for `bounds` at `progress` (points).
    gfx::Rect trackRect(const gfx::Rect& bounds) const;
    gfx::Rect progressRect(const gfx::Rect& bounds, double progress) const;

    gfx::Size sizeThatFits(gfx::Size size) const override;
    void drawContent(gfx::DrawingContext& context, const PresentationState& state) const override;
    bool hasContent() const override { return true; }
    std::string className() const override { return "ProgressView"; }

  private:
    ProgressViewStyle style_ = ProgressViewStyle::Default;
    double progress_ = 0;
    gfx::Color progressTint_ = kDefaultProgressTint;
    gfx::Color trackTint_ = kDefaultTrackTint;
};

} // namespace ui
