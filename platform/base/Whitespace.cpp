/*
 * Looks characters up in one fixed set, so testing a character and trimming a view agree on what
 * is white.
 */
#include "platform/base/Whitespace.h"

namespace base {

namespace {
constexpr std::string_view kWhitespace = " \t\n\r\f\v";
}

bool isWhitespace(char c) {
    return kWhitespace.find(c) != std::string_view::npos;
}

std::string_view trimWhitespace(std::string_view text) {
    size_t first = text.find_first_not_of(kWhitespace);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(kWhitespace) - first + 1);
}

} // namespace base
