#pragma once
// A class of the simulated phone, looked up by name in the ClassRegistry: it
// hands out its shared instance or makes new instances, holds the table of its
// hookable methods and the named properties that key-value access reads.
//
// Typed access is checked at the call: a class registered for C++ type T
// answers only requests for exactly T (anything else answers nothing), a
// method answers only callers that name its exact function type.
//
// Threading: set up (instances, methods, properties, hooks) on the main thread
// while the process starts; reads are safe from any thread afterwards.
// Ownership: the registry owns every Class for the life of the process, so a
// Class pointer never dangles.
#include "platform/base/Value.h"

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <variant>
#include <vector>

namespace rt {

// What a property getter answers: plain data, or an object held by the
// std::shared_ptr type its reader casts to (views as std::shared_ptr<ui::View>,
// recognisers as std::shared_ptr<ui::GestureRecognizer>). An empty std::any is
// the absent object.
using PropertyValue = std::variant<base::Value, std::any>;

// A method implementation: a plain function pointer with its exact type.
class Implementation {
  public:
    Implementation() = default;
    template <class R, class... A> static Implementation of(R (*fn)(A...)) {
        return Implementation(typeid(R(*)(A...)), reinterpret_cast<void (*)()>(fn));
    }
    // The function, or nullptr when it is empty or of another type than F.
    template <class F> F as() const {
        return fn_ && type_ == std::type_index(typeid(F)) ? reinterpret_cast<F>(fn_) : nullptr;
    }
    explicit operator bool() const { return fn_ != nullptr; }
    std::type_index type() const { return type_; }

  private:
    Implementation(std::type_index type, void (*fn)()) : type_(type), fn_(fn) {}
    std::type_index type_ = typeid(void);
    void (*fn_)() = nullptr;
};

class Class {
  public:
    Class(std::string name, std::type_index type) : name_(std::move(name)), type_(type) {}
    Class(const Class&) = delete;
    Class& operator=(const Class&) = delete;

    const std::string& name() const { return name_; }
    std::type_index type() const { return type_; }

    // The class's one shared instance ("sharedInstance"), or nothing when it has
    // none or T is not the class's type.
    template <class T> std::shared_ptr<T> sharedInstance() const {
        return isType<T>() && shared_ ? std::static_pointer_cast<T>(shared_()) : nullptr;
    }
    // A new instance ("alloc init"), or nothing as above.
    template <class T> std::shared_ptr<T> makeInstance() const {
        return isType<T>() && make_ ? std::static_pointer_cast<T>(make_()) : nullptr;
    }
    // Refused (false) when T is not the class's type.
    template <class T> bool setSharedInstance(std::function<std::shared_ptr<T>()> provider) {
        if (!isType<T>())
            return refuse("a shared instance");
        shared_ = [provider = std::move(provider)]() -> std::shared_ptr<void> { return provider(); };
        return true;
    }
    template <class T> bool setFactory(std::function<std::shared_ptr<T>()> factory) {
        if (!isType<T>())
            return refuse("a factory");
        make_ = [factory = std::move(factory)]() -> std::shared_ptr<void> { return factory(); };
        return true;
    }

    // Hookable methods, by selector ("layoutSubviews", "frontDisplayDidChange:").
    // The class that owns the method defines its implementation once and then
    // dispatches every call through method(), so a replacement takes effect.
    template <class R, class... A> void defineMethod(const std::string& selector, R (*fn)(A...)) {
        methods_[selector] = Implementation::of(fn);
    }
    // The current implementation, or nullptr when the selector is unknown or F
    // is not its type.
    template <class F> F method(std::string_view selector) const {
        auto it = methods_.find(selector);
        return it == methods_.end() ? nullptr : it->second.template as<F>();
    }
    // Installs `replacement` and answers the implementation it replaces.
    // Refused (one log line, nothing changed, empty answer) when the selector
    // is not defined or the replacement's type differs from the method's.
    Implementation replaceMethod(const std::string& selector, Implementation replacement);

    // Properties for key-value access, kept in the order they were added; adding
    // a name again replaces its getter in place. Refused when T is not the
    // class's type.
    template <class T>
    bool addProperty(const std::string& name, std::function<PropertyValue(const T&)> getter) {
        if (!isType<T>())
            return refuse("a property");
        setGetter(name, [getter = std::move(getter)](const void* self) {
            return getter(*static_cast<const T*>(self));
        });
        return true;
    }
    std::vector<std::string> propertyNames() const;
    // `self` must point at the most-derived object of the class's type (see
    // KeyValue.h, which checks that). Nothing for an unknown name.
    std::optional<PropertyValue> valueForKey(const void* self, std::string_view name) const;

  private:
    using Getter = std::function<PropertyValue(const void*)>;
    template <class T> bool isType() const { return type_ == std::type_index(typeid(T)); }
    bool refuse(const char* what) const;
    void setGetter(const std::string& name, Getter getter);

    std::string name_;
    std::type_index type_;
    std::function<std::shared_ptr<void>()> shared_;
    std::function<std::shared_ptr<void>()> make_;
    std::map<std::string, Implementation, std::less<>> methods_;
    std::vector<std::pair<std::string, Getter>> properties_;
};

} // namespace rt
