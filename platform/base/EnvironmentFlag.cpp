/*
 * Queries the environment afresh on each call.
 */
#include "platform/base/EnvironmentFlag.h"

#include <cstdlib>
#include <string_view>

namespace base {

bool environmentFlag(const char* variable) {
    const char* v = std::getenv(variable);
    // Null means unset; "00" and "false" still count as on.
    return v && *v && std::string_view(v) != "0";
}

} // namespace base
