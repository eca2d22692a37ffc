#pragma once
// One input event delivered to a listener: its name (the bound input, e.g.
// "F1"), the mode the phone was in when it happened, and whether a listener
// consumed it. Made by LAActivator for each delivery; valid during the call.
#include <string>
#include <utility>

inline constexpr const char* LAEventModeSpringBoard = "springboard";
inline constexpr const char* LAEventModeApplication = "application";
inline constexpr const char* LAEventModeLockScreen = "lockscreen";

class LAEvent {
  public:
    LAEvent(std::string name, std::string mode) : name_(std::move(name)), mode_(std::move(mode)) {}

    const std::string& name() const { return name_; }
    const std::string& mode() const { return mode_; }
    // A handled event goes no further.
    bool isHandled() const { return handled_; }
    void setHandled(bool handled) { handled_ = handled; }

  private:
    std::string name_;
    std::string mode_;
    bool handled_ = false;
};
