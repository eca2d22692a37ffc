#include "media/MusicTime.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace {

std::string format(const char* fmt, auto... args) {
    char buffer[400]; // "%02.0f" of the most negative double needs about 310 characters
    int n = std::snprintf(buffer, sizeof buffer, fmt, args...);
    return n < 0 ? std::string() : std::string(buffer, std::min<size_t>(size_t(n), sizeof buffer - 1));
}

} // namespace

std::string MusicTime::stringFromTime(double seconds) {
    // Adding 0.0 turns a negative zero into zero, which would otherwise print as "0:-0".
    double t = std::floor(seconds) + 0.0;
    if (t < 60)
        return format("0:%02.0f", t);

    const char* separator = ":";
    // From 2^31 s on the minutes times 60 no longer fit in 32 bits; hold the clock at the last
    // second that does instead of converting out of range.
    constexpr double largest = std::numeric_limits<int32_t>::max();
    if (t > largest)
        t = largest;

    int32_t m = std::isnan(t) ? 0 : int32_t(t / 60);
    int32_t s = std::isnan(t) ? 0 : int32_t(t - double(m * 60));
    if (m <= 59)
        return format("%d%s%02d", m, separator, s);

    uint32_t h = uint32_t(m) / 60;
    uint32_t minutes = uint32_t(m) - h * 60;
    return format("%d%s%02d%s%02d", int(h), separator, int(minutes), separator, s);
}
