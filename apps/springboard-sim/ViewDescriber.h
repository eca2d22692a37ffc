#pragma once
// Describes views and gesture recognisers as dump values, recursively through
// the subviews, with the model values and the animations running now.
#include "platform/base/Value.h"

namespace ui {
class View;
class GestureRecognizer;
} // namespace ui

namespace sim {

class ViewDescriber {
  public:
    explicit ViewDescriber(double now) : now_(now) {}

    base::Value describe(const ui::View& view) const;
    static base::Value describe(const ui::GestureRecognizer& recognizer);
    // The runtime class name when the view's class is registered, else the toolkit's.
    static std::string className(const ui::View& view);

  private:
    double now_;
};

} // namespace sim
