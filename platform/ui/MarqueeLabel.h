#pragma once
// A one-line label that, when its text is wider than itself, scrolls the text
// continuously: the text travels `rate` points per second, a copy follows
// `labelSpacing` points behind it, and each loop may start with a pause of
// `pauseInterval` seconds at the home position (the text's leading edge at the
// label's edge). While scrolling, the edges fade over `fadeLength` points (the
// leading edge only while the text is away from home). Text that fits sits
// still with the label's alignment, unfaded.
//
// The scroll position is a function of the run loop clock's time since the
// text last changed or the label last came on screen, so virtual time drives
// it exactly. While it scrolls in a window a frame-rate timer marks only the
// label's own screen rectangle dirty. Main thread only.
#include <memory>

#include "platform/ui/Label.h"

namespace base {
class Timer;
}

namespace ui {

enum class MarqueeDirection { Left, Right };

class MarqueeLabel : public Label {
  public:
    // Interval of the timer that marks a scrolling label dirty (seconds).
    static constexpr double kFrameInterval = 1.0 / 60;

    explicit MarqueeLabel(gfx::Rect frame = {});
    ~MarqueeLabel() override;

    // Points per second; 0 or less (or not a number) keeps the text at home.
    double rate() const { return rate_; }
    void setRate(double pointsPerSecond);
    // Gap between the end of the text and its following copy (points).
    double labelSpacing() const { return labelSpacing_; }
    void setLabelSpacing(double points);
    // Rest at home at the start of each loop (seconds).
    double pauseInterval() const { return pauseInterval_; }
    void setPauseInterval(double seconds);
    // Width of each faded edge (points).
    double fadeLength() const { return fadeLength_; }
    void setFadeLength(double points);
    // Leftwards: the text travels from right to left (the default).
    MarqueeDirection direction() const { return direction_; }
    void setDirection(MarqueeDirection direction);

    // True when the text is wider than the bounds.
    bool needsScrolling() const;
    // Distance travelled from home at clock time `now` (0 when not scrolling),
    // in 0 ≤ offset < text width + spacing.
    double scrollOffsetAt(double now) const;
    // Distance travelled `elapsed` seconds into scrolling a text of `textWidth`.
    static double scrollOffset(double elapsed, double textWidth, double spacing, double rate, double pause);

    void drawContent(gfx::DrawingContext& context, const PresentationState& state) const override;
    // While it scrolls the text moves with the clock.
    bool contentChangesWithTime() const override { return rate_ > 0 && needsScrolling(); }
    // A scrolling text is clipped to the bounds.
    gfx::Rect contentExtent(const PresentationState& state) const override;
    void layoutSubviews() override;
    void didMoveToWindow() override;
    std::string className() const override { return "MarqueeLabel"; }

  protected:
    void textDidChange() override;

  private:
    // Starts the loop again from home and keeps the dirty-marking timer in step.
    void restartScrolling();
    void updateTimer();
    void drawScrolling(gfx::DrawingContext& context, const gfx::Rect& bounds, double offset) const;

    double rate_ = 30;
    double labelSpacing_ = 20;
    double pauseInterval_ = 1;
    double fadeLength_ = 0;
    MarqueeDirection direction_ = MarqueeDirection::Left;
    double scrollStart_ = 0;
    std::shared_ptr<base::Timer> timer_;
};

} // namespace ui
