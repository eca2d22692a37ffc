/*
 * Finds a value inside a nested base::Value by a textual path and compares values with an operator
 * given as text. The two steps are separate: lookUp() returns a copy of what it found, which a
 * caller can then hand to holds(). Neither throws for a bad path or operator of its own accord:
 * the first returns nothing, the second false.
 */
#include "apps/springboard-sim/Expectation.h"

#include <cmath>
#include <cstdlib>

namespace sim {

// Moves `v` down one step per turn while `i` stands at the start of the next step. "a.b[0]" finds
// member a, then b, then element 0. An empty path gives the root itself, and a member that is
// present but null gives a null value, not nothing.
std::optional<base::Value> Expectation::lookUp(const base::Value& root, const std::string& path) {
    const base::Value* v = &root;
    size_t i = 0;
    while (i < path.size()) {
        if (path[i] == '[') {
            bool quoted = path.compare(i, 2, "[\"") == 0;
            size_t close = path.find(quoted ? "\"]" : "]", i);
            // Refuses an unclosed bracket and the empty "[]". In the quoted form a match at i + 1
            // is the opening quote itself, as in ["].
            if (close == std::string::npos || close == i + 1)
                return std::nullopt;
            size_t from = i + (quoted ? 2 : 1);
            std::string inside = path.substr(from, close - from);
            // Bare digits mean an array index, so a member whose key is all digits needs the
            // quoted form, as in ["12"].
            bool digits = !quoted && inside.find_first_not_of("0123456789") == std::string::npos;
            if (digits) {
                const base::Array* a = v->asArray();
                // An index too large for strtoull becomes its maximum and fails the size check
                // below.
                size_t index = std::strtoull(inside.c_str(), nullptr, 10);
                if (!a || index >= a->size())
                    return std::nullopt;
                v = &(*a)[index];
            } else {
                // [key] names a member whose key holds dots (a bundle id).
                v = v->find(inside);
                if (!v)
                    return std::nullopt;
            }
            i = close + (quoted ? 2 : 1);
            if (i < path.size() && path[i] == '.')
                ++i;
            continue;
        }
        size_t end = path.find_first_of(".[", i);
        std::string key = path.substr(i, end == std::string::npos ? std::string::npos : end - i);
        if (key.empty())
            return std::nullopt;
        v = v->find(key);
        if (!v)
            return std::nullopt;
        i = end == std::string::npos ? path.size() : end;
        // A dot must lead to another step, so "a." finds nothing.
        if (i < path.size() && path[i] == '.') {
            ++i;
            if (i == path.size())
                return std::nullopt;
        }
    }
    return *v;
}

namespace {

// Deep equality in which integers and doubles meet by value.
bool equal(const base::Value& a, const base::Value& b) {
    if (a.isNumber() && b.isNumber())
        return *a.asNumber() == *b.asNumber();
    if (a.isArray() && b.isArray()) {
        const auto &x = *a.asArray(), &y = *b.asArray();
        if (x.size() != y.size())
            return false;
        for (size_t i = 0; i < x.size(); ++i)
            if (!equal(x[i], y[i]))
                return false;
        return true;
    }
    if (a.isDictionary() && b.isDictionary()) {
        const auto &x = *a.asDictionary(), &y = *b.asDictionary();
        if (x.size() != y.size())
            return false;
        for (const auto& [key, value] : x) {
            auto it = y.find(key);
            if (it == y.end() || !equal(value, it->second))
                return false;
        }
        return true;
    }
    return a == b;
}

// Both sides must have the same shape: numbers, or arrays of equal length compared element by
// element. Strings, booleans in arrays and dictionaries are not near anything, even themselves.
bool near(const base::Value& a, const base::Value& b) {
    if (a.isNumber() && b.isNumber())
        return std::fabs(*a.asNumber() - *b.asNumber()) <= Expectation::kTolerance + 1e-12;
    if (a.isArray() && b.isArray()) {
        const auto &x = *a.asArray(), &y = *b.asArray();
        if (x.size() != y.size())
            return false;
        for (size_t i = 0; i < x.size(); ++i)
            if (!near(x[i], y[i]))
                return false;
        return true;
    }
    return false;
}

} // namespace

bool Expectation::holds(const base::Value& actual, const std::string& op, const base::Value& expected) {
    if (op == "==")
        return equal(actual, expected);
    if (op == "!=")
        return !equal(actual, expected);
    if (op == "~=")
        return near(actual, expected);
    // The operators from here on need a number on both sides; a string or null makes them false
    // rather than an error.
    auto a = actual.asNumber(), e = expected.asNumber();
    if (!a || !e)
        return false;
    if (op == "<")
        return *a < *e;
    if (op == "<=")
        return *a <= *e;
    if (op == ">")
        return *a > *e;
    if (op == ">=")
        return *a >= *e;
    return false;
}

} // namespace sim
