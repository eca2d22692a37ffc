#include "platform/graphics/PointText.h"

#include <charconv>
#include <cmath>
#include <optional>

namespace {

// Same digits as printf("%.17g"), without printf's dependence on the locale's
// decimal separator.
std::string coordinate(double v) {
    char buf[64];
    auto result = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 17);
    return std::string(buf, result.ptr);
}

std::string_view trim(std::string_view s) {
    constexpr std::string_view space = " \t\n\r\f\v";
    size_t first = s.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(space) - first + 1);
}

// One whole field: an optional sign and a decimal or exponent number.
std::optional<double> number(std::string_view field) {
    field = trim(field);
    size_t raw = field.size();
    if (!field.empty() && field.front() == '+') field.remove_prefix(1);
    if (field.empty() || field.front() == '+' || (field.size() < raw && field.front() == '-')) return std::nullopt;
    double v = 0;
    auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), v);
    if (ec != std::errc() || end != field.data() + field.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

} // namespace

std::string NSStringFromCGPoint(gfx::Point p) { return "{" + coordinate(p.x) + ", " + coordinate(p.y) + "}"; }

gfx::Point CGPointFromString(std::string_view text) {
    text = trim(text);
    if (text.size() < 2 || text.front() != '{' || text.back() != '}') return {};
    std::string_view inner = text.substr(1, text.size() - 2);
    size_t comma = inner.find(',');
    if (comma == std::string_view::npos || inner.find(',', comma + 1) != std::string_view::npos) return {};
    auto x = number(inner.substr(0, comma)), y = number(inner.substr(comma + 1));
    if (!x || !y) return {};
    return {*x, *y};
}
