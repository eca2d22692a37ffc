#pragma once
// The whitespace of plain text read from outside (settings values, point
// text, scenario lines, desktop entries): space, tab, line feed, carriage
// return, form feed and vertical tab, whatever the process's locale.
#include <string_view>

namespace base {

bool isWhitespace(char c);
// `text` without whitespace at either end (a view into `text`).
std::string_view trimWhitespace(std::string_view text);

} // namespace base
