#pragma once
// JSON text for base::Value: the dump's printer and the parser for scenario
// values. Integers without fraction or exponent parse as integers, every other
// number as a double. Dictionaries print in key order.
#include "platform/base/Value.h"

#include <optional>
#include <string>
#include <string_view>

namespace sim {

class Json {
  public:
    // Data prints as its byte count ({"bytes": n}), dates as seconds since 2001,
    // non-finite doubles as null. `indent` > 0 prints one member per line.
    static std::string print(const base::Value& value, int indent = 0);
    // Nothing for malformed text or trailing garbage; `error` then says why.
    static std::optional<base::Value> parse(std::string_view text, std::string* error = nullptr);
};

} // namespace sim
