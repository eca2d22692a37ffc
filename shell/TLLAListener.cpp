/*
 * Answers the gesture dispatcher from one table that ties each listener name to its texts and its
 * action. load() registers the names; from then on each request looks its name up again, so the
 * listener instances need no data of their own. Actions go through tuneletViewController, so an
 * event that arrives before a controller exists is logged and marked handled but changes nothing.
 * Icons are read from prefsBundle at request time, because the bundle is opened only after
 * registration.
 */
#include "shell/TLLAListener.h"

#include "platform/activator/LAActivator.h"
#include "platform/activator/LAEvent.h"
#include "platform/base/Bundle.h"
#include "platform/base/SystemLog.h"
#include "platform/graphics/Image.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/ui/Screen.h"
#include "shell/ProcessState.h"

namespace {

constexpr const char* kGroup = "Tunelet12";
constexpr const char* kUnknown = "Tunelet12 Error";

// One row per action, in the order names are compared: show, hide, toggle, show grabber.
struct Action {
    const char* name;
    const char* title;
    const char* description;
    const char* logLine;
    void (*perform)();
};

// The lambdas capture nothing, which lets them convert to the plain function pointer in perform.
// They name the global reference, so an event reaches the controller current at that moment, even
// after a later layout has replaced the one before.
const Action kActions[] = {
    {TLLAListener::kShow, "Show Tunelet", "Displays Tunelet as full player", "1",
     [] { tuneletViewController.addToSystemWideAsGrabber(false); }},
    {TLLAListener::kHide, "Hide Tunelet", "Hides Tunelet", "2",
     [] { tuneletViewController.removeFromSystemWide(); }},
    {TLLAListener::kToggle, "Toggle Tunelet", "Toggles Tunelet", "3",
     [] { tuneletViewController.toggleTunelet(); }},
    {TLLAListener::kShowGrabber, "Show Tunelet grabber", "Displays Tunelet as the grabber", "4",
     [] { tuneletViewController.addToSystemWideAsGrabber(true); }},
};

// Compares the whole name, case included. The result points into the static table, so it stays
// valid after the call; nullptr means an unknown name.
const Action* actionNamed(const std::string& name) {
    for (const Action& action : kActions)
        if (name == action.name)
            return &action;
    return nullptr;
}

// Gives null when the bundle is missing or not yet opened. The scale comes from the main screen,
// which is why both icon methods ignore the one passed to them.
std::shared_ptr<const gfx::Image> bundleIcon() {
    return prefsBundle ? gfx::Image::named("icon", *prefsBundle, ui::Screen::main().scale()) : nullptr;
}

} // namespace

rt::Class* TLLAListener::activatorClass_ = nullptr;

// A failed look-up leaves the class pointer null, so a further call would try again, while a
// successful one is reused.
void TLLAListener::load() {
    if (!activatorClass_)
        activatorClass_ = rt::ClassRegistry::shared().lookUp("LAActivator");
    auto activator = activatorClass_ ? activatorClass_->sharedInstance<LAActivator>() : nullptr;
    if (!activator)
        return;
    for (const char* name : kRegistrationOrder)
        activator->registerListener(std::make_shared<TLLAListener>(), name);
}

void TLLAListener::activatorReceiveEvent(LAActivator&, LAEvent& event, const std::string& listenerName) {
    // For "com.tunelet12.show-grabber" this logs "4" and calls addToSystemWideAsGrabber(true).
    if (const Action* action = actionNamed(listenerName)) {
        NSLog(action->logLine);
        action->perform();
    }
    event.setHandled(true);
}

std::string TLLAListener::activatorRequiresLocalizedTitleForListenerName(LAActivator&,
                                                                         const std::string& name) {
    const Action* action = actionNamed(name);
    return action ? action->title : kUnknown;
}

std::string TLLAListener::activatorRequiresLocalizedDescriptionForListenerName(LAActivator&,
                                                                               const std::string& name) {
    NSLog("activ:" + name + ":");
    NSLog(kShow);
    const Action* action = actionNamed(name);
    return action ? action->description : kUnknown;
}

std::string TLLAListener::activatorRequiresLocalizedGroupForListenerName(LAActivator&, const std::string&) {
    return kGroup;
}

std::vector<std::string>
TLLAListener::activatorRequiresExclusiveAssignmentGroupsForListenerName(LAActivator&, const std::string&) {
    return {kGroup};
}

std::vector<std::string>
TLLAListener::activatorRequiresCompatibleEventModesForListenerWithName(LAActivator&, const std::string&) {
    return {LAEventModeSpringBoard, LAEventModeApplication, LAEventModeLockScreen};
}

std::shared_ptr<const gfx::Image>
TLLAListener::activatorRequiresIconForListenerName(LAActivator&, const std::string&, double) {
    return bundleIcon();
}

std::shared_ptr<const gfx::Image>
TLLAListener::activatorRequiresSmallIconForListenerName(LAActivator&, const std::string&, double) {
    return bundleIcon();
}
