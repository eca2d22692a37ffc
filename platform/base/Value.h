#pragma once
// A property-list value: null, bool, integer (64-bit), double, string (UTF-8),
// data (bytes), date (absolute seconds since 2001-01-01 UTC), array, dictionary.
// Dictionaries are ordered by key (std::map), so printing and files are stable.
// Values are plain copyable data (a copy shares data bytes, which never change);
// equality is deep and exact (an integer 1 and a double 1.0 are different
// values, as in a property list).
#include "platform/base/Data.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace base {

class Value;
using Array = std::vector<Value>;
using Dictionary = std::map<std::string, Value>;

struct Date {
    double seconds = 0; // since 2001-01-01 00:00:00 UTC
    friend bool operator==(const Date&, const Date&) = default;
};

class Value {
  public:
    enum class Type { Null, Bool, Integer, Double, String, Data, Date, Array, Dictionary };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : v_(b) {}
    Value(int i) : v_(int64_t(i)) {}
    Value(int64_t i) : v_(i) {}
    Value(double d) : v_(d) {}
    Value(const char* s) : v_(std::string(s)) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(Data d) : v_(std::move(d)) {}
    Value(Date d) : v_(d) {}
    Value(Array a) : v_(std::move(a)) {}
    Value(Dictionary d) : v_(std::move(d)) {}

    Type type() const { return static_cast<Type>(v_.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isBool() const { return type() == Type::Bool; }
    bool isInteger() const { return type() == Type::Integer; }
    bool isDouble() const { return type() == Type::Double; }
    bool isNumber() const { return isInteger() || isDouble(); }
    bool isString() const { return type() == Type::String; }
    bool isData() const { return type() == Type::Data; }
    bool isDate() const { return type() == Type::Date; }
    bool isArray() const { return type() == Type::Array; }
    bool isDictionary() const { return type() == Type::Dictionary; }

    // Typed reads: the stored value when it has that type, else nothing.
    std::optional<bool> asBool() const;
    std::optional<int64_t> asInteger() const;
    // Integers and doubles both read as a double.
    std::optional<double> asNumber() const;
    const std::string* asString() const { return std::get_if<std::string>(&v_); }
    const Data* asData() const { return std::get_if<Data>(&v_); }
    std::optional<Date> asDate() const;
    const Array* asArray() const { return std::get_if<Array>(&v_); }
    const Dictionary* asDictionary() const { return std::get_if<Dictionary>(&v_); }
    Array* asArray() { return std::get_if<Array>(&v_); }
    Dictionary* asDictionary() { return std::get_if<Dictionary>(&v_); }

    // Dictionary member or nullptr (also when this is not a dictionary).
    const Value* find(const std::string& key) const;

    // A one-line description for logs, in the platform's style ("{key = value; }"
    // for dictionaries, "(a, b)" for arrays, "<n bytes>" for data).
    std::string description() const;

    friend bool operator==(const Value&, const Value&) = default;

  private:
    std::variant<std::monostate, bool, int64_t, double, std::string, Data, Date, Array, Dictionary> v_;
};

// The member `key` of `dictionary`, or nullptr.
const Value* lookup(const Dictionary& dictionary, const std::string& key);

// The member `key` as a T (std::string, bool, int64_t, double for any number,
// Date, Data); nothing when it is absent or of another type.
template <class T> std::optional<T> lookup(const Dictionary& dictionary, const std::string& key) {
    const Value* value = lookup(dictionary, key);
    if (!value)
        return std::nullopt;
    if constexpr (std::is_same_v<T, std::string>) {
        const std::string* text = value->asString();
        return text ? std::optional<T>(*text) : std::nullopt;
    } else if constexpr (std::is_same_v<T, Data>) {
        const Data* bytes = value->asData();
        return bytes ? std::optional<T>(*bytes) : std::nullopt;
    } else if constexpr (std::is_same_v<T, bool>) {
        return value->asBool();
    } else if constexpr (std::is_same_v<T, int64_t>) {
        return value->asInteger();
    } else if constexpr (std::is_same_v<T, double>) {
        return value->asNumber();
    } else {
        static_assert(std::is_same_v<T, Date>, "a type a property-list value has");
        return value->asDate();
    }
}

} // namespace base
