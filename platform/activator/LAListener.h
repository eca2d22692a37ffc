#pragma once
// What the dispatcher asks of a listener registered under a name, and the
// event call. Every question receives the dispatcher and the name the listener
// was registered under; a question a listener does not answer gives the empty
// answer (empty text, empty list, no image). Called on the main thread.
#include <memory>
#include <string>
#include <vector>

namespace gfx {
class Image;
}

class LAActivator;
class LAEvent;

class LAListener {
  public:
    virtual ~LAListener() = default;

    // The bound input happened. Mark the event handled to consume it.
    virtual void activatorReceiveEvent(LAActivator&, LAEvent&, const std::string& /*listenerName*/) {}

    virtual std::string activatorRequiresLocalizedTitleForListenerName(LAActivator&, const std::string&) {
        return {};
    }
    virtual std::string activatorRequiresLocalizedDescriptionForListenerName(LAActivator&,
                                                                             const std::string&) {
        return {};
    }
    virtual std::string activatorRequiresLocalizedGroupForListenerName(LAActivator&, const std::string&) {
        return {};
    }
    virtual std::vector<std::string>
    activatorRequiresExclusiveAssignmentGroupsForListenerName(LAActivator&, const std::string&) {
        return {};
    }
    // Of LAEventModeSpringBoard, LAEventModeApplication, LAEventModeLockScreen.
    virtual std::vector<std::string>
    activatorRequiresCompatibleEventModesForListenerWithName(LAActivator&, const std::string&) {
        return {};
    }
    // `scale` is the screen scale the image is wanted for.
    virtual std::shared_ptr<const gfx::Image>
    activatorRequiresIconForListenerName(LAActivator&, const std::string&, double /*scale*/) {
        return nullptr;
    }
    virtual std::shared_ptr<const gfx::Image>
    activatorRequiresSmallIconForListenerName(LAActivator&, const std::string&, double /*scale*/) {
        return nullptr;
    }
};
