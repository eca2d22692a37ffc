#pragma once
// The four actions offered to the gesture dispatcher: show, show grabber,
// hide and toggle. Each of the four registered instances answers for whatever
// listener name the dispatcher passes, so they behave alike; none keeps state.
// Every event is marked handled, also for a name it does not know. Main thread.
#include "platform/activator/LAListener.h"

#include <array>
#include <string>
#include <vector>

namespace rt {
class Class;
}

class TLLAListener : public LAListener {
  public:
    static constexpr const char* kShow = "com.tunelet12.show";
    static constexpr const char* kHide = "com.tunelet12.hide";
    static constexpr const char* kToggle = "com.tunelet12.toggleshowing";
    static constexpr const char* kShowGrabber = "com.tunelet12.show-grabber";
    // The order in which the listeners are registered.
    static constexpr std::array<const char*, 4> kRegistrationOrder = {kShow, kShowGrabber, kHide, kToggle};

    // The class-load step: registers one listener per name with the dispatcher
    // of class "LAActivator"; nothing when that class is absent.
    static void load();

    void activatorReceiveEvent(LAActivator& activator, LAEvent& event,
                               const std::string& listenerName) override;
    std::string activatorRequiresLocalizedTitleForListenerName(LAActivator&,
                                                               const std::string& name) override;
    std::string activatorRequiresLocalizedDescriptionForListenerName(LAActivator&,
                                                                     const std::string& name) override;
    std::string activatorRequiresLocalizedGroupForListenerName(LAActivator&,
                                                               const std::string& name) override;
    std::vector<std::string>
    activatorRequiresExclusiveAssignmentGroupsForListenerName(LAActivator&, const std::string&) override;
    std::vector<std::string>
    activatorRequiresCompatibleEventModesForListenerWithName(LAActivator&, const std::string&) override;
    // The image "icon" of the settings bundle, whatever scale is asked for.
    std::shared_ptr<const gfx::Image> activatorRequiresIconForListenerName(LAActivator&, const std::string&,
                                                                           double scale) override;
    std::shared_ptr<const gfx::Image>
    activatorRequiresSmallIconForListenerName(LAActivator&, const std::string&, double scale) override;

  private:
    // The dispatcher's class, looked up while this is empty.
    static rt::Class* activatorClass_;
};
