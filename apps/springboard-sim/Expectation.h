#pragma once
// A scenario's `expect PATH OP JSON` over the dump: the path names members
// with dots, array elements with [n] ("tunelet.tuneletView.center[0]") and
// members whose keys hold dots with [key] or ["key"] (shell.backgrounded[com.apple.Music]).
// Numbers compare by value (1 == 1.0); `~=` allows 0.01 per number, element
// by element through arrays; the ordering operators take numbers only.
#include "platform/base/Value.h"

#include <optional>
#include <string>

namespace sim {

class Expectation {
  public:
    // The value at `path`, or nothing when a step is missing or malformed.
    static std::optional<base::Value> lookUp(const base::Value& root, const std::string& path);
    // True when `actual OP expected` holds. Unknown operators do not hold.
    static bool holds(const base::Value& actual, const std::string& op, const base::Value& expected);

    static constexpr double kTolerance = 0.01;
};

} // namespace sim
