/*
 * Maps names and types to the classes it owns, with each access here under one mutex. Classes are
 * not erased, so a Class pointer stays usable after the lock is released. Leaving a class out only
 * hides it from both lookUp() forms until it is restored; registering its name again still answers
 * it.
 */
#include "platform/runtime/ClassRegistry.h"

#include "platform/base/SystemLog.h"

namespace rt {

ClassRegistry& ClassRegistry::shared() {
    static ClassRegistry* registry = new ClassRegistry(); // never destroyed: classes outlive static teardown
    return *registry;
}

Class* ClassRegistry::registerClass(const std::string& name, std::type_index type) {
    std::lock_guard lock(mutex_);
    auto it = classes_.find(name);
    if (it != classes_.end()) {
        // Registering the same name and type again answers the existing class, with its methods
        // and properties intact.
        if (it->second->type() == type)
            return it->second.get();
        base::log("rt: class " + name + " is already registered for another type; refused");
        return nullptr;
    }
    auto* cls = classes_.emplace(name, std::make_unique<Class>(name, type)).first->second.get();
    // With two names for one type, the first registered stays the answer to a lookup by type.
    byType_.try_emplace(type, cls);
    return cls;
}

Class* ClassRegistry::lookUp(std::string_view name) const {
    std::lock_guard lock(mutex_);
    if (leftOut_.count(name))
        return nullptr;
    auto it = classes_.find(name);
    return it == classes_.end() ? nullptr : it->second.get();
}

Class* ClassRegistry::lookUp(std::type_index type) const {
    std::lock_guard lock(mutex_);
    auto it = byType_.find(type);
    if (it == byType_.end() || leftOut_.count(it->second->name()))
        return nullptr;
    return it->second;
}

void ClassRegistry::leaveOut(const std::string& name) {
    std::lock_guard lock(mutex_);
    // The name need not be registered yet; lookups test this set on their own.
    leftOut_.insert(name);
}

void ClassRegistry::restore(const std::string& name) {
    std::lock_guard lock(mutex_);
    leftOut_.erase(name);
}

void ClassRegistry::restoreAll() {
    std::lock_guard lock(mutex_);
    leftOut_.clear();
}

bool ClassRegistry::isLeftOut(std::string_view name) const {
    std::lock_guard lock(mutex_);
    return leftOut_.count(name) != 0;
}

} // namespace rt
