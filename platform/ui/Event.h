#pragma once
// A touch event: the moment some fingers changed, with every touch that is
// down (or lifted) at that moment.
//
// Threading: main thread only. An event lives for one dispatch; handlers get it
// by reference and must not keep it.
#include <memory>
#include <vector>

namespace ui {

class GestureRecognizer;
class Touch;
class View;
class Window;

class Event {
  public:
    Event(double timestamp, std::vector<std::shared_ptr<Touch>> allTouches);

    // Seconds on the run loop's clock.
    double timestamp() const { return timestamp_; }
    const std::vector<std::shared_ptr<Touch>>& allTouches() const { return touches_; }
    // Touches whose hit view is `view` or inside it.
    std::vector<std::shared_ptr<Touch>> touchesForView(const View* view) const;
    std::vector<std::shared_ptr<Touch>> touchesForWindow(const Window* window) const;
    std::vector<std::shared_ptr<Touch>>
    touchesForGestureRecognizer(const GestureRecognizer* recognizer) const;

  private:
    double timestamp_;
    std::vector<std::shared_ptr<Touch>> touches_;
};

} // namespace ui
