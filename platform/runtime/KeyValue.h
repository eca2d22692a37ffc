#pragma once
// Key-value access to objects of registered classes, as the simulator's dump
// reads them: the class of an object is found from its dynamic C++ type, its
// properties are read through the getters the class registered.
//
// Main thread (getters read live objects).
#include "platform/runtime/ClassRegistry.h"

#include <optional>
#include <string_view>
#include <type_traits>
#include <typeinfo>

namespace rt {

// The registered class of `object`'s dynamic type, or nullptr (unregistered or left out).
template <class T> Class* classOf(const T& object) {
    return ClassRegistry::shared().lookUp(std::type_index(typeid(object)));
}

// The property `key` of `object`, or nothing when its class is not registered
// or registers no such property.
template <class T> std::optional<PropertyValue> valueForKey(const T& object, std::string_view key) {
    Class* cls = classOf(object);
    if (!cls)
        return std::nullopt;
    const void* self;
    if constexpr (std::is_polymorphic_v<T>)
        self = dynamic_cast<const void*>(&object);
    else
        self = &object;
    return cls->valueForKey(self, key);
}

} // namespace rt
