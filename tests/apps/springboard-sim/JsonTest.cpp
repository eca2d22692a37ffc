/*
 * Checks the simulator's JSON reader and writer, first against fixed values and then against each
 * other. parse gives an empty result for malformed text and can report the reason through a
 * pointer, which may be left out.
 */
#include "apps/springboard-sim/Json.h"

#include <gtest/gtest.h>

using base::Value;
using sim::Json;

TEST(SimJson, ParsesEachKindAndKeepsIntegersApartFromReals) {
    struct Case {
        const char* text;
        Value expected;
    } cases[] = {
        {"true", true},
        {"null", nullptr},
        {"-12", int64_t(-12)},
        {"1.0", 1.0},
        {"2e3", 2000.0},
        {"\"a\\\"b\\u00e9\\ud83d\\ude00\"", "a\"b\xc3\xa9\xf0\x9f\x98\x80"},
        {" [1, [], {}] ", base::Array{int64_t(1), base::Array{}, base::Dictionary{}}},
        {"{\"k\": {\"n\": [0.5]}}", base::Dictionary{{"k", base::Dictionary{{"n", base::Array{0.5}}}}}},
        {"99999999999999999999", 1e20},
    };
    for (const auto& c : cases) {
        auto v = Json::parse(c.text);
        ASSERT_TRUE(v) << c.text;
        EXPECT_EQ(*v, c.expected) << c.text;
    }
}

TEST(SimJson, RefusesMalformedTextWithAReason) {
    for (const char* text : {"", "tru", "[1,]", "{\"a\" 1}", "{a: 1}", "1 2", "\"open", "\"\\ud800\"", "01x",
                             "-", "1.", "\"tab\there\""}) {
        std::string error;
        EXPECT_FALSE(Json::parse(text, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
    // Deep nesting is refused, not a stack overflow.
    EXPECT_FALSE(Json::parse(std::string(100000, '[')));
}

TEST(SimJson, PrintsWhatItParsesBack) {
    Value v = base::Dictionary{{"b", base::Array{1.0, int64_t(2), 0.1, nullptr, false}},
                               {"a", "line\nnext \"q\" \x01"},
                               {"empty", base::Dictionary{}}};
    for (int indent : {0, 2}) {
        std::string text = Json::print(v, indent);
        auto back = Json::parse(text);
        ASSERT_TRUE(back) << text;
        EXPECT_EQ(*back, v) << text;
    }
    EXPECT_EQ(Json::print(Value(1.0)), "1.0");
    EXPECT_EQ(Json::print(Value(0.1)), "0.1");
    // Neither of these survives a round trip: JSON has no infinity, and binary data is reduced to
    // its length.
    EXPECT_EQ(Json::print(Value(std::numeric_limits<double>::infinity())), "null");
    EXPECT_EQ(Json::print(Value(base::Data{1, 2, 3})), "{\"bytes\": 3}");
}
