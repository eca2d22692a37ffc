/*
 * Covers the two halves of checking a scenario's expectation against a JSON dump: lookUp turns a
 * path into a value, and holds compares two values under an operator. Both tests are tables whose
 * values are written as JSON text, so they depend on Json::parse working.
 */
#include "apps/springboard-sim/Expectation.h"

#include "apps/springboard-sim/Json.h"

#include <gtest/gtest.h>

using sim::Expectation;
using sim::Json;

TEST(SimExpectation, LooksUpMembersAndElements) {
    auto dump = *Json::parse(R"({"tunelet": {"mode": 1, "view": {"center": [10.5, 20],
                                 "subviews": [{"class": "A"}, {"class": "B"}]}}, "shell": {"frontApp": null,
                                 "backgrounded": {"com.apple.Music": true}}})");
    // A key that contains dots is reachable only in brackets, quoted or not, since the dotted form
    // splits it into separate members. A quoted number is a key, so ["0"] finds nothing in an
    // array. center has two elements, which makes [2] one past the end.
    struct Case {
        const char* path;
        const char* expected; // nullptr: no such path
    } cases[] = {
        {"tunelet.mode", "1"},
        {"tunelet.view.center[0]", "10.5"},
        {"tunelet.view.subviews[1].class", "\"B\""},
        {"shell.frontApp", "null"},
        {"shell.backgrounded[\"com.apple.Music\"]", "true"},
        {"shell.backgrounded[com.apple.Music]", "true"},
        {"shell.backgrounded.com.apple.Music", nullptr},
        {"tunelet.view.center[\"0\"]", nullptr},
        {"shell.backgrounded[\"com.apple.Music", nullptr},
        {"tunelet.view.center[2]", nullptr},
        {"tunelet.view.center[x]", nullptr},
        {"tunelet.mode[0]", nullptr},
        {"tunelet..mode", nullptr},
        {"tunelet.", nullptr},
        {"missing", nullptr},
        {"tunelet.view.center[", nullptr},
    };
    for (const auto& c : cases) {
        auto v = Expectation::lookUp(dump, c.path);
        // A missing path gives no value at all, unlike shell.frontApp, which gives a value that is
        // null.
        if (!c.expected) {
            EXPECT_FALSE(v) << c.path;
            continue;
        }
        ASSERT_TRUE(v) << c.path;
        EXPECT_EQ(*v, *Json::parse(c.expected)) << c.path;
    }
}

TEST(SimExpectation, OperatorsCompareByValue) {
    // Equality ignores whether a number is written as integer or real, at any depth shown, but
    // keeps true apart from 1 and null apart from 0. The ~= rows bracket its tolerance: 0.305
    // against 0.3 differs by 0.005 and holds, 0.32 differs by 0.02 and does not. Arrays are
    // compared element by element and need equal lengths.
    struct Case {
        const char* actual;
        const char* op;
        const char* expected;
        bool holds;
    } cases[] = {
        {"1", "==", "1.0", true},
        {"[1, {\"a\": 2}]", "==", "[1.0, {\"a\": 2.0}]", true},
        {"\"x\"", "==", "\"x\"", true},
        {"null", "==", "null", true},
        {"null", "!=", "0", true},
        {"true", "==", "1", false},
        {"2", "<", "2.5", true},
        {"2", "<=", "2", true},
        {"3", ">", "3", false},
        {"3", ">=", "3.0", true},
        {"\"b\"", ">", "\"a\"", false}, // ordering takes numbers only
        {"0.305", "~=", "0.3", true},
        {"0.32", "~=", "0.3", false},
        {"[187.5, 333.504]", "~=", "[187.5, 333.5]", true},
        {"[187.5, 333.6]", "~=", "[187.5, 333.5]", false},
        {"[1, 2]", "~=", "[1, 2, 3]", false},
        {"\"1\"", "~=", "1", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Expectation::holds(*Json::parse(c.actual), c.op, *Json::parse(c.expected)), c.holds)
            << c.actual << " " << c.op << " " << c.expected;
}
