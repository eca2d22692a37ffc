/*
 * Checks the text form of a point, {x, y}, in both directions, and that a change of the C locale
 * affects neither. Text that is not a whole point reads as {0, 0}, so readPointText is checked
 * beside CGPointFromString: it must give the same point and also tell whether a NaN or infinite
 * coordinate was named.
 */
#include "platform/graphics/PointText.h"

#include <clocale>
#include <cmath>
#include <gtest/gtest.h>

// Seventeen significant digits tell any two doubles apart. That is why -0.1 shows its rounding
// error, while 0.5, exact in binary, stays short.
TEST(GraphicsPointText, FormatsEachCoordinateWithSeventeenDigits) {
    struct Case {
        gfx::Point p;
        const char* text;
    } cases[] = {
        {{0.5, 0.25}, "{0.5, 0.25}"},   {{-0.1, 0.7}, "{-0.10000000000000001, 0.69999999999999996}"},
        {{1.3, -2}, "{1.3, -2}"},       {{1.0 / 3, 320}, "{0.33333333333333331, 320}"},
        {{-0.0, 1e-14}, "{-0, 1e-14}"}, {{1e16, 0}, "{10000000000000000, 0}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NSStringFromCGPoint(c.p), c.text);
}

TEST(GraphicsPointText, ParsesOnlyWellFormedPointsAndKnowsNonFiniteCoordinates) {
    struct Case {
        const char* text;
        gfx::Point p;
        // Set even when the rest is malformed, as in {nan, 1, 2}, but not for a bare nan without
        // braces. 1e999 overflows and counts as infinite; 1e-999 underflows and refuses the whole
        // point without the flag.
        bool nonFinite = false;
    } cases[] = {
        {"{-0.1, 0.7}", {-0.1, 0.7}},
        {"{1.3, -2}", {1.3, -2}},
        {"{0.2, 0.9}", {0.2, 0.9}},
        {"{3.0,2.5}", {3, 2.5}},
        {"  { 1e2 ,  +4 }\n", {100, 4}},
        {"", {0, 0}},
        {"0.5, 0.5", {0, 0}},
        {"{a, b}", {0, 0}},
        {"{0.5}", {0, 0}},
        {"{1, 2, 3}", {0, 0}},
        {"{1, 2} x", {0, 0}},
        {"{1x, 2}", {0, 0}},
        {"{, 2}", {0, 0}},
        {"{+-1, 2}", {0, 0}},
        {"{1e-999, 0.5}", {0, 0}},
        {"nan", {0, 0}},
        // Not a place anyone can be: a NaN or infinite coordinate would spread
        // through every layout computed from it.
        {"{nan, 0.5}", {0, 0}, true},
        {"{0.5, -inf}", {0, 0}, true},
        {"{+Infinity, 0.5}", {0, 0}, true},
        {"{1e999, 0.5}", {0, 0}, true},
        {"{nan, 1, 2}", {0, 0}, true},
        {"{nan, x}", {0, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CGPointFromString(c.text), c.p);
        PointTextReading reading = readPointText(c.text);
        EXPECT_EQ(reading.point, c.p);
        EXPECT_EQ(reading.namesNonFiniteCoordinate, c.nonFinite);
    }
}

TEST(GraphicsPointText, RoundTripsAndIgnoresTheLocale) {
    // A locale with a decimal comma must change neither direction.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied, because a later setlocale call may overwrite the string it returned.
    std::string saved = previous ? previous : "C";
    // setlocale returns null and changes nothing when a locale is not installed. The checks then
    // run without a decimal comma, which the message below reports.
    bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
    for (gfx::Point p : {gfx::Point{0.1, 2.0 / 3}, gfx::Point{-123.456, 1e-300}, gfx::Point{0.5, -0.25}}) {
        EXPECT_EQ(CGPointFromString(NSStringFromCGPoint(p)), p);
    }
    EXPECT_EQ(NSStringFromCGPoint({0.5, 0.25}), "{0.5, 0.25}") << "comma locale installed: " << comma;
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    std::setlocale(LC_NUMERIC, saved.c_str());
}
