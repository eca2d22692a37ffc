#pragma once
// The process's classes by name ("SpringBoard", "SBMediaController",
// "LAActivator", ...), looked up afresh at each use so that a class left out
// (to simulate a phone without it) answers nothing wherever it is asked for.
//
// Threading: every member is safe from any thread (a launch looks classes up
// from the global queue). The registry lives as long as the process; so do the
// Class objects it hands out.
#include "platform/runtime/Class.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <typeindex>

namespace rt {

class ClassRegistry {
  public:
    static ClassRegistry& shared();

    // The class named `name` for C++ type T, made on first registration. A
    // second registration with the same type answers the same Class (its
    // methods, hooks and properties kept); one with another type is refused
    // with a log line and answers nullptr. A name left out may still be
    // registered: it stays hidden from look-ups.
    template <class T> Class* registerClass(const std::string& name) {
        return registerClass(name, std::type_index(typeid(T)));
    }

    // The class, or nullptr when it is not registered or left out.
    Class* lookUp(std::string_view name) const;
    // The first class registered for that exact C++ type, unless left out.
    Class* lookUp(std::type_index type) const;

    // Leaves a class out (before or after it is registered) / brings it back.
    void leaveOut(const std::string& name);
    void restore(const std::string& name);
    void restoreAll();
    bool isLeftOut(std::string_view name) const;

  private:
    ClassRegistry() = default;
    Class* registerClass(const std::string& name, std::type_index type);

    mutable std::mutex mutex_;
    std::map<std::string, std::unique_ptr<Class>, std::less<>> classes_;
    std::map<std::type_index, Class*> byType_;
    std::set<std::string, std::less<>> leftOut_;
};

// The shared instance of the class named `className` as T, or nothing when the
// class is absent, left out, has no shared instance or is not of type T.
template <class T> std::shared_ptr<T> sharedInstanceOf(std::string_view className) {
    Class* cls = ClassRegistry::shared().lookUp(className);
    return cls ? cls->sharedInstance<T>() : nullptr;
}

} // namespace rt
