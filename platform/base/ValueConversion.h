#pragma once
// The platform's conversions of a stored value to a number or a flag: the one
// table behind the defaults store's typed reads and the settings pages, so the
// player and its settings always read a hand-edited value the same way.
//
//   stored          integerValue               doubleValue        boolValue
//   integer         itself                     itself             != 0
//   double          toward zero, saturating;   itself             != 0, NaN false
//                   NaN 0
//   boolean         1 / 0                      1.0 / 0.0          itself
//   text            leading decimal integer    leading decimal    "yes" / "true" (any case,
//                   after white space; junk    number, C locale;  white space around) or a
//                   after it ignored           no hex, inf, nan   non-zero integerValue
//   anything else   0                          0                  false
//
// Text overflow saturates (integers) or gives +-HUGE_VAL (doubles).
#include "platform/base/Value.h"

#include <cstdint>

namespace base {

class ValueConversion {
  public:
    static int64_t integerValue(const Value& value);
    static double doubleValue(const Value& value);
    static bool boolValue(const Value& value);
};

} // namespace base
