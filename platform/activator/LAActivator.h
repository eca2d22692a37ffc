#pragma once
// The gesture dispatcher: listeners by name, the events sent to them, and the
// bindings from inputs to listener names.
//
// Its class is "LAActivator" in the runtime's registry; callers reach the one
// dispatcher through it (rt::sharedInstanceOf<LAActivator>("LAActivator")), so
// a phone without the dispatcher (the class left out) answers nothing there.
//
// Bindings: an input is named by an event name. The keys "F1" to "F4" are
// bound by default to the first four listener names registered, in
// registration order; setBinding overrides any event name.
//
// Ownership: the dispatcher keeps registered listeners (strongly) for its
// life. Threading: main thread only; events are delivered synchronously.
#include "platform/base/Value.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class LAListener;

// A registered listener's answers, asked when the listing is made.
struct LAListenerInfo {
    std::string name, title, description, group;
    std::vector<std::string> modes;
    bool hasIcon = false;
    // {name, title, description, group, modes, icon} for the simulator's dump.
    base::Value toValue() const;
};

class LAActivator {
  public:
    static constexpr std::array<const char*, 4> kKeyEvents = {"F1", "F2", "F3", "F4"};
    // The screen scale icons are asked at for the listing.
    static constexpr double kListingIconScale = 2;

    // The process's dispatcher (also the registry class's shared instance).
    static std::shared_ptr<LAActivator> sharedInstance();
    LAActivator() = default;

    // Registering a name again replaces its listener and keeps its place in
    // the order. A null listener or an empty name is ignored (one log line).
    void registerListener(std::shared_ptr<LAListener> listener, const std::string& name);
    std::shared_ptr<LAListener> listenerForName(std::string_view name) const;
    std::vector<std::string> listenerNames() const;

    // The mode events carry ("springboard", "application", "lockscreen"),
    // asked of the provider at each event. The shell sets it; until then
    // every event is in "springboard" mode.
    void setModeProvider(std::function<std::string()> provider);
    std::string currentEventMode() const;

    // Delivers an event named `eventName` to the listener registered as
    // `listenerName`; answers whether the listener marked it handled (false
    // when no listener has that name).
    bool sendEventToListener(const std::string& eventName, const std::string& listenerName);

    // An empty listener name removes the binding (defaults apply again).
    void setBinding(const std::string& eventName, const std::string& listenerName);
    std::optional<std::string> listenerNameForEvent(std::string_view eventName) const;
    // Sends to the listener bound to `eventName`; false when none is bound or
    // the listener did not handle it.
    bool sendEvent(const std::string& eventName);

    // Every registered listener, in registration order, with the answers it
    // gives when asked now (its own code runs, and may log, for each).
    std::vector<LAListenerInfo> listenerInfos();

  private:
    std::vector<std::pair<std::string, std::shared_ptr<LAListener>>> listeners_;
    std::map<std::string, std::string, std::less<>> bindings_;
    std::function<std::string()> modeProvider_;
};
