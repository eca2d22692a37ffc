/*
 * Pins down the text MusicTime makes from a number of seconds. Seconds are rounded down, hours
 * appear from 3600 on, and values at or beyond the range of a 32-bit int have a fixed result. The
 * tests compare whole strings, so padding counts too.
 */
#include "media/MusicTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct TimeCase {
    double seconds;
    const char* text;
};

TEST(MediaMusicTime, FormatsEveryRowCharacterForCharacter) {
    // A negative time is floored and printed whole after "0:", without being split into minutes:
    // -0.5 becomes -1, and -65 stays -65. NaN and negative zero read as zero.
    const TimeCase cases[] = {
        {0, "0:00"},
        {0.4, "0:00"},
        {5, "0:05"},
        {5.9, "0:05"},
        {59.99, "0:59"},
        {60, "1:00"},
        {65, "1:05"},
        {119.5, "1:59"},
        {600, "10:00"},
        {3599, "59:59"},
        {3599.999, "59:59"},
        {3600, "1:00:00"},
        {3725, "1:02:05"},
        {24 * 3600, "24:00:00"},
        {100 * 3600, "100:00:00"},
        {-0.5, "0:-1"},
        {-5, "0:-5"},
        {-65, "0:-65"},
        {-0.0, "0:00"},
        {std::nan(""), "0:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MusicTime::stringFromTime(c.seconds), c.text) << "input " << c.seconds;
}

TEST(MediaMusicTime, EveryTimeBelowAMinuteHasTwoSecondDigits) {
    for (int tenth = 0; tenth < 600; ++tenth) {
        double t = tenth / 10.0;
        char expected[8];
        // Integer division gives the expected second without a floating-point step: tenth = 599
        // gives 59.
        std::snprintf(expected, sizeof expected, "0:%02d", tenth / 10);
        EXPECT_EQ(MusicTime::stringFromTime(t), expected) << "input " << t;
    }
}

TEST(MediaMusicTime, HugeAndInfiniteInputsHaveADefinedText) {
    const double limit = 2147483648.0; // 2^31
    // Large values stop at 2147483647 seconds, which is 596523 hours, 14 minutes and 7 seconds.
    const TimeCase cases[] = {
        {limit - 1, "596523:14:07"}, {limit - 2, "596523:14:06"},
        {limit, "596523:14:07"},     {limit * 60 + 30, "596523:14:07"},
        {1e300, "596523:14:07"},     {std::numeric_limits<double>::max(), "596523:14:07"},
        {INFINITY, "596523:14:07"},  {-INFINITY, "0:-inf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MusicTime::stringFromTime(c.seconds), c.text) << "input " << c.seconds;

    // Very negative times still print their whole floor after "0:".
    std::string lowest = MusicTime::stringFromTime(-std::numeric_limits<double>::max());
    EXPECT_EQ(lowest.substr(0, 5), "0:-17");
    // Three characters for "0:-" and 309 digits for the largest double.
    EXPECT_EQ(lowest.size(), 3u + 309u);
}

} // namespace
