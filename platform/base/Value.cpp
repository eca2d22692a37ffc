/*
 * Reads a property-list value by type and prints it for logs. The typed reads ask the variant for
 * exactly one alternative and convert nothing, except that asNumber() widens integers. find() goes
 * through lookup(), and description() calls itself for nested values.
 */
#include "platform/base/Value.h"

#include <cstdio>

namespace base {

std::optional<bool> Value::asBool() const {
    if (auto b = std::get_if<bool>(&v_))
        return *b;
    return std::nullopt;
}

std::optional<int64_t> Value::asInteger() const {
    if (auto i = std::get_if<int64_t>(&v_))
        return *i;
    return std::nullopt;
}

// Integers beyond 2^53 may be rounded: 9007199254740993 reads as 9007199254740992. A bool is not a
// number here.
std::optional<double> Value::asNumber() const {
    if (auto i = std::get_if<int64_t>(&v_))
        return double(*i);
    if (auto d = std::get_if<double>(&v_))
        return *d;
    return std::nullopt;
}

std::optional<Date> Value::asDate() const {
    if (auto d = std::get_if<Date>(&v_))
        return *d;
    return std::nullopt;
}

// The pointer refers into `dictionary` and lasts only as long as that entry. A stored null gives a
// non-null pointer to a null Value.
const Value* lookup(const Dictionary& dictionary, const std::string& key) {
    auto it = dictionary.find(key);
    return it == dictionary.end() ? nullptr : &it->second;
}

const Value* Value::find(const std::string& key) const {
    const Dictionary* d = asDictionary();
    return d ? lookup(*d, key) : nullptr;
}

std::string Value::description() const {
    char buf[64];
    // type() is the variant's index, so the enum and the variant's alternatives must keep the same
    // order.
    switch (type()) {
    case Type::Null:
        return "(null)";
    case Type::Bool:
        return std::get<bool>(v_) ? "1" : "0";
    case Type::Integer:
        return std::to_string(std::get<int64_t>(v_));
    case Type::Double:
        std::snprintf(buf, sizeof buf, "%.17g", std::get<double>(v_));
        return buf;
    case Type::String:
        return std::get<std::string>(v_);
    case Type::Data:
        return "<" + std::to_string(std::get<Data>(v_).size()) + " bytes>";
    case Type::Date:
        std::snprintf(buf, sizeof buf, "<date %.3f>", std::get<Date>(v_).seconds);
        return buf;
    case Type::Array: {
        std::string s = "(";
        bool first = true;
        for (auto& e : std::get<Array>(v_)) {
            s += first ? "" : ", ";
            s += e.description();
            first = false;
        }
        return s + ")";
    }
    case Type::Dictionary: {
        std::string s = "{";
        for (auto& [k, e] : std::get<Dictionary>(v_))
            s += k + " = " + e.description() + "; ";
        return s + "}";
    }
    }
    return {};
}

} // namespace base
