/*
 * Each conversion asks the stored value for one type after another and returns at the first that
 * answers, so the order of the tests decides the result. Text goes through hand-written scanners
 * that take the longest numeric start of the string and fall back to 0. The flag conversion reuses
 * the integer scanner, which keeps the two in step for text. Nothing here keeps state except one C
 * locale.
 */
#include "platform/base/ValueConversion.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <locale.h>

#include "platform/base/Whitespace.h"

namespace base {

namespace {

// The platform's string scanners.

size_t skipSpace(const std::string& s, size_t i = 0) {
    while (i < s.size() && isWhitespace(s[i]))
        ++i;
    return i;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Leading decimal integer after optional white space and sign; trailing text
// ignored; no digits gives 0; overflow saturates.
int64_t leadingInteger(const std::string& s) {
    size_t i = skipSpace(s);
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    uint64_t magnitude = 0;
    // The negative side reaches one further: 9223372036854775808 fits only with a minus sign.
    const uint64_t limit = negative ? uint64_t(std::numeric_limits<int64_t>::max()) + 1
                                    : uint64_t(std::numeric_limits<int64_t>::max());
    bool overflow = false;
    for (; i < s.size() && isDigit(s[i]); ++i) {
        unsigned digit = s[i] - '0';
        // Tested before multiplying, so `magnitude` stays within `limit`. With the positive limit
        // and 922337203685477580 read so far, a 7 passes and an 8 overflows.
        if (magnitude > (limit - digit) / 10)
            overflow = true;
        if (!overflow)
            magnitude = magnitude * 10 + digit;
    }
    if (overflow)
        return negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    // Negated as unsigned: `magnitude` may be 2^63, which int64_t cannot hold as a positive
    // number.
    return negative ? int64_t(0 - magnitude) : int64_t(magnitude);
}

// Leading decimal number ("-1.5e3"), C locale whatever the process's locale;
// no number gives 0, overflow gives +-HUGE_VAL. Hex, "inf" and "nan" are not numbers here.
double leadingNumber(const std::string& s) {
    size_t start = skipSpace(s), i = start;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    size_t digits = 0;
    for (; i < s.size() && isDigit(s[i]); ++i)
        ++digits;
    if (i < s.size() && s[i] == '.')
        for (++i; i < s.size() && isDigit(s[i]); ++i)
            ++digits;
    // Digits on either side of the point are enough: ".5" and "5." are numbers, "-" and "." are
    // not.
    if (digits == 0)
        return 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        // The exponent counts only when a digit follows it; "2em" is read as 2.
        size_t e = i + 1;
        if (e < s.size() && (s[e] == '+' || s[e] == '-'))
            ++e;
        if (e < s.size() && isDigit(s[e])) {
            for (i = e; i < s.size() && isDigit(s[i]); ++i) {
            }
        }
    }
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    // Only the scanned part reaches strtod_l, which would itself accept hex: "0x1F" is cut to "0".
    std::string number = s.substr(start, i - start);
    return strtod_l(number.c_str(), nullptr, cLocale);
}

bool equalsIgnoringCase(const std::string& s, const char* word) {
    // `word` must be lower case, since only `s` is folded.
    size_t n = std::strlen(word);
    if (s.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != word[i])
            return false;
    return true;
}

int64_t saturatingInteger(double d) {
    if (std::isnan(d))
        return 0;
    // 2^63 is exact as a double while the largest int64_t is not; casting a value outside the
    // range is undefined.
    if (d >= 9223372036854775808.0)
        return std::numeric_limits<int64_t>::max();
    if (d < -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(d); // toward zero, as a number's integer value
}

} // namespace

int64_t ValueConversion::integerValue(const Value& value) {
    if (auto i = value.asInteger())
        return *i;
    if (value.isDouble())
        return saturatingInteger(*value.asNumber());
    if (auto b = value.asBool())
        return *b ? 1 : 0;
    if (auto s = value.asString())
        return leadingInteger(*s);
    return 0;
}

double ValueConversion::doubleValue(const Value& value) {
    if (auto d = value.asNumber())
        return *d;
    if (auto b = value.asBool())
        return *b ? 1 : 0;
    if (auto s = value.asString())
        return leadingNumber(*s);
    return 0;
}

bool ValueConversion::boolValue(const Value& value) {
    if (auto b = value.asBool())
        return *b;
    if (auto i = value.asInteger())
        return *i != 0;
    if (value.isDouble()) {
        double d = *value.asNumber();
        return d != 0 && !std::isnan(d);
    }
    if (auto s = value.asString()) {
        std::string word(trimWhitespace(*s));
        // Only the integer part of a number in text is looked at: "1.5" is true and "0.5" false.
        return equalsIgnoringCase(word, "yes") || equalsIgnoringCase(word, "true") || leadingInteger(*s) != 0;
    }
    return false;
}

} // namespace base
