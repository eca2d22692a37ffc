#pragma once
// The simulated phone's state as one JSON-ready value: time, device, shell,
// media, defaults, activator (the listeners' names), tunelet and the system
// log since boot. Making it only reads: it runs none of the system's code that
// logs or changes state (no listener is asked, no view is loaded or laid out).
#include "platform/base/Value.h"

#include <memory>

namespace ui {
class ViewController;
}

namespace sim {

class Dump {
  public:
    static constexpr const char* kDefaultsDomain = "com.vantor.tunelet12";

    // `bootTime` is the run loop clock's time at boot.
    explicit Dump(double bootTime) : bootTime_(bootTime) {}

    base::Value make() const;

    // The child controller of class "TLViewController" under the shell's root
    // folder controller, or nothing.
    static std::shared_ptr<ui::ViewController> tuneletController();
    // Every property the controller's class registers, plus "view".
    static base::Value describeController(const ui::ViewController& controller, double now);

  private:
    double bootTime_;
};

} // namespace sim
