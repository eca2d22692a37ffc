#pragma once
// The window's own notes drawn over the phone: the help (the key legend, shown
// and hidden with ?) and short messages that fade after kMessageSeconds (where a
// screenshot went, what a key could not do). It is a window of the phone above
// every other, never takes a touch, and is hidden while nothing shows; a
// screenshot is taken without it. Main thread only.
#include <functional>
#include <memory>
#include <string>

namespace base {
class Timer;
}
namespace ui {
class Label;
class View;
class Window;
} // namespace ui

namespace sim {

class WindowOverlay {
  public:
    static constexpr double kLevel = 100000; // above the phone's alerts
    static constexpr double kMessageSeconds = 3;

    WindowOverlay();
    ~WindowOverlay();

    void toggleHelp(const std::string& text);
    bool showsHelp() const;
    // Shows `message` at the bottom for kMessageSeconds, replacing the one before.
    void say(const std::string& message);
    const std::string& message() const { return message_; }

    // Runs `draw` with the overlay hidden, then shows it again as it was.
    void hiddenDuring(const std::function<void()>& draw);

  private:
    void update();

    std::shared_ptr<ui::Window> window_;
    std::shared_ptr<ui::View> helpPanel_, messagePanel_;
    std::shared_ptr<ui::Label> helpLabel_, messageLabel_;
    std::shared_ptr<base::Timer> messageTimer_;
    std::string message_;
};

} // namespace sim
