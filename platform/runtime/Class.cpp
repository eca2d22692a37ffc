/*
 * Swaps hookable methods and looks up properties for key-value access, logging the hooks and
 * registrations it refuses. Methods sit in a sorted map, while properties sit in a vector searched
 * from the front, which keeps the order they were added in.
 */
#include "platform/runtime/Class.h"

#include "platform/base/SystemLog.h"

namespace rt {

Implementation Class::replaceMethod(const std::string& selector, Implementation replacement) {
    auto it = methods_.find(selector);
    if (it == methods_.end()) {
        base::log("rt: " + name_ + " has no hookable method " + selector + "; hook refused");
        return {};
    }
    // method() answers nullptr for a type mismatch, so letting one in would leave the owner with
    // nothing to call.
    if (!replacement || it->second.type() != replacement.type()) {
        base::log("rt: replacement for " + name_ + " " + selector + " has the wrong signature; hook refused");
        return {};
    }
    // The old implementation goes back to the hook, which can call it; hooks installed in turn can
    // thus form a chain.
    return std::exchange(it->second, replacement);
}

std::vector<std::string> Class::propertyNames() const {
    std::vector<std::string> names;
    names.reserve(properties_.size());
    for (auto& [name, getter] : properties_)
        names.push_back(name);
    return names;
}

std::optional<PropertyValue> Class::valueForKey(const void* self, std::string_view name) const {
    for (auto& [key, getter] : properties_)
        if (key == name)
            return getter(self);
    return std::nullopt;
}

bool Class::refuse(const char* what) const {
    base::log("rt: " + std::string(what) + " of another type offered to class " + name_ + "; refused");
    return false;
}

void Class::setGetter(const std::string& name, Getter getter) {
    for (auto& [key, existing] : properties_)
        if (key == name) {
            existing = std::move(getter);
            return;
        }
    properties_.emplace_back(name, std::move(getter));
}

} // namespace rt
