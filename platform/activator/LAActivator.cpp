/*
 * Keeps listeners in a list in registration order and runs them synchronously when an input
 * arrives. An event name is first resolved to a listener name, by explicit binding or else by the
 * key's position in the list; then the listener is looked up, handed a fresh event, and the
 * event's handled flag becomes the answer. The list order is therefore shared state that the
 * default keys depend on. Listings walk a copy of that same list, because they too call into
 * listener code.
 */
#include "platform/activator/LAActivator.h"

#include "platform/activator/LAEvent.h"
#include "platform/activator/LAListener.h"
#include "platform/base/SystemLog.h"
#include "platform/runtime/ClassRegistry.h"

namespace {

// The dispatcher's class is present from the moment its library is loaded.
const bool classRegistered = [] {
    // A null class ends the expression before setSharedInstance, which is given the accessor
    // function and not an instance.
    rt::Class* cls = rt::ClassRegistry::shared().registerClass<LAActivator>("LAActivator");
    return cls && cls->setSharedInstance<LAActivator>(&LAActivator::sharedInstance);
}();

} // namespace

base::Value LAListenerInfo::toValue() const {
    base::Array modeList(modes.begin(), modes.end());
    return base::Dictionary{{"name", name},   {"title", title},    {"description", description},
                            {"group", group}, {"modes", modeList}, {"icon", hasIcon}};
}

std::shared_ptr<LAActivator> LAActivator::sharedInstance() {
    // The heap-held pointer is never deleted, so the dispatcher stays usable while other statics
    // are being destroyed at exit.
    static auto* instance = new std::shared_ptr<LAActivator>(std::make_shared<LAActivator>());
    return *instance;
}

void LAActivator::registerListener(std::shared_ptr<LAListener> listener, const std::string& name) {
    if (!listener || name.empty()) {
        base::log("activator: listener registration without a listener or a name ignored");
        return;
    }
    // Replacing in place keeps the default keys steady: with A, B and C registered, giving B a new
    // listener leaves C on "F3".
    for (auto& [existing, held] : listeners_)
        if (existing == name) {
            held = std::move(listener);
            return;
        }
    listeners_.emplace_back(name, std::move(listener));
}

std::shared_ptr<LAListener> LAActivator::listenerForName(std::string_view name) const {
    for (auto& [existing, listener] : listeners_)
        if (existing == name)
            return listener;
    return nullptr;
}

std::vector<std::string> LAActivator::listenerNames() const {
    std::vector<std::string> names;
    for (auto& [name, listener] : listeners_)
        names.push_back(name);
    return names;
}

void LAActivator::setModeProvider(std::function<std::string()> provider) {
    modeProvider_ = std::move(provider);
}

std::string LAActivator::currentEventMode() const {
    return modeProvider_ ? modeProvider_() : std::string(LAEventModeSpringBoard);
}

bool LAActivator::sendEventToListener(const std::string& eventName, const std::string& listenerName) {
    auto listener = listenerForName(listenerName); // held for the call: the listener may re-register names
    if (!listener)
        return false;
    // The mode is read once, before the listener runs, so a mode change the listener causes does
    // not show in this event.
    LAEvent event(eventName, currentEventMode());
    listener->activatorReceiveEvent(*this, event, listenerName);
    return event.isHandled();
}

void LAActivator::setBinding(const std::string& eventName, const std::string& listenerName) {
    if (listenerName.empty())
        bindings_.erase(eventName);
    else
        bindings_[eventName] = listenerName;
}

// An explicit binding wins even if no listener has its name yet; sendEvent then answers false
// instead of falling back to the default.
std::optional<std::string> LAActivator::listenerNameForEvent(std::string_view eventName) const {
    if (auto it = bindings_.find(eventName); it != bindings_.end())
        return it->second;
    for (size_t i = 0; i < kKeyEvents.size(); ++i)
        if (eventName == kKeyEvents[i]) {
            // With two listeners, "F2" gives the name at index 1, while "F3" has index 2 and gives
            // nothing.
            if (i < listeners_.size())
                return listeners_[i].first;
            break;
        }
    return std::nullopt;
}

bool LAActivator::sendEvent(const std::string& eventName) {
    auto listenerName = listenerNameForEvent(eventName);
    return listenerName && sendEventToListener(eventName, *listenerName);
}

std::vector<LAListenerInfo> LAActivator::listenerInfos() {
    std::vector<LAListenerInfo> infos;
    // The copy shares ownership, so a listener replaced during the loop lives until its answers
    // are taken; names added meanwhile are left out of this listing.
    auto snapshot = listeners_; // the answers may register listeners
    for (auto& [name, listener] : snapshot) {
        LAListenerInfo info;
        info.name = name;
        info.title = listener->activatorRequiresLocalizedTitleForListenerName(*this, name);
        info.description = listener->activatorRequiresLocalizedDescriptionForListenerName(*this, name);
        info.group = listener->activatorRequiresLocalizedGroupForListenerName(*this, name);
        info.modes = listener->activatorRequiresCompatibleEventModesForListenerWithName(*this, name);
        info.hasIcon =
            listener->activatorRequiresIconForListenerName(*this, name, kListingIconScale) != nullptr;
        infos.push_back(std::move(info));
    }
    return infos;
}
