#include "platform/graphics/PointText.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/base/Whitespace.h"

namespace {

// Same digits as printf("%.17g"), without printf's dependence on the locale's
// decimal separator.
std::string coordinate(double v) {
    char buf[64];
    auto result = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 17);
    return std::string(buf, result.ptr);
}

// One whole field: an optional sign and a decimal or exponent number, or
// "inf", "infinity" or "nan" in any case.
enum class Field { Finite, NonFinite, Invalid };
Field number(std::string_view field, double& value) {
    field = base::trimWhitespace(field);
    size_t raw = field.size();
    if (!field.empty() && field.front() == '+')
        field.remove_prefix(1);
    if (field.empty() || field.front() == '+' || (field.size() < raw && field.front() == '-'))
        return Field::Invalid;
    const char* end = field.data() + field.size();
    auto [stop, ec] = std::from_chars(field.data(), end, value);
    if (stop != end)
        return Field::Invalid;
    if (ec == std::errc::result_out_of_range) {
        // Too large for a double (1e999) names an infinite coordinate; too small is refused.
        long double wide = 0;
        std::from_chars(field.data(), end, wide);
        return std::fabs(wide) > std::numeric_limits<double>::max() ? Field::NonFinite : Field::Invalid;
    }
    if (ec != std::errc())
        return Field::Invalid;
    return std::isfinite(value) ? Field::Finite : Field::NonFinite;
}

} // namespace

std::string NSStringFromCGPoint(gfx::Point p) {
    return "{" + coordinate(p.x) + ", " + coordinate(p.y) + "}";
}

PointTextReading readPointText(std::string_view text) {
    text = base::trimWhitespace(text);
    if (text.size() < 2 || text.front() != '{' || text.back() != '}')
        return {};
    // Every comma-separated field is looked at, so that text naming a
    // coordinate that is not finite is known as such even with a field too many.
    std::string_view inner = text.substr(1, text.size() - 2);
    PointTextReading reading;
    std::vector<Field> kinds;
    std::vector<double> values;
    for (;;) {
        size_t comma = inner.find(',');
        double v = 0;
        kinds.push_back(number(inner.substr(0, comma), v));
        values.push_back(v);
        reading.namesNonFiniteCoordinate |= kinds.back() == Field::NonFinite;
        if (comma == std::string_view::npos)
            break;
        inner.remove_prefix(comma + 1);
    }
    if (kinds.size() == 2 && kinds[0] == Field::Finite && kinds[1] == Field::Finite)
        reading.point = {values[0], values[1]};
    return reading;
}

gfx::Point CGPointFromString(std::string_view text) {
    return readPointText(text).point;
}
