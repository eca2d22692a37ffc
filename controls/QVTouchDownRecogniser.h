#pragma once
// Begins the moment one finger lands on its view, without waiting for movement,
// and ends once that finger leaves the view's bounds widened 10 points to each
// side (no vertical slack) or lifts. The volume slider steers the volume with it.
//
//   event               state before   asks for
//   touch-down, 1       any            Began (firstTap ← the touch, in the superview)
//   touch-down, 2+      any            Failed
//   move                Began          Changed inside the widened bounds, else Ended
//   move                other          nothing
//   lift                any            Ended
//   cancel              any            Cancelled
//
// strokePrecision becomes 10 at every touch-down. Both values survive reset, which
// this class leaves to the base.
#include "platform/graphics/Geometry.h"
#include "platform/ui/GestureRecognizer.h"

#include <cstdint>

class QVTouchDownRecogniser : public ui::GestureRecognizer {
  public:
    // How far the bounds reach out left and right before a move ends the gesture (points).
    static constexpr double kHorizontalTolerance = 10;

    QVTouchDownRecogniser() : GestureRecognizer(Kind::Continuous) {}

    uint64_t strokePrecision() const { return strokePrecision_; }
    void setStrokePrecision(uint64_t precision) { strokePrecision_ = precision; }
    gfx::Point firstTap() const { return firstTap_; }
    void setFirstTap(gfx::Point point) { firstTap_ = point; }

    std::string className() const override { return "QVTouchDownRecogniser"; }

  protected:
    void touchesBegan(const std::vector<std::shared_ptr<ui::Touch>>& touches,
                      const ui::Event& event) override;
    void touchesMoved(const std::vector<std::shared_ptr<ui::Touch>>& touches,
                      const ui::Event& event) override;
    void touchesEnded(const std::vector<std::shared_ptr<ui::Touch>>& touches,
                      const ui::Event& event) override;
    void touchesCancelled(const std::vector<std::shared_ptr<ui::Touch>>& touches,
                          const ui::Event& event) override;

  private:
    uint64_t strokePrecision_ = 0;
    gfx::Point firstTap_;
};
