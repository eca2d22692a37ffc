/*
 * Parses tweak filters, written as OpenStep or XML property lists, into the bundle names they
 * match. Three outcomes are kept apart: a list of bundles, a well-formed filter with an empty
 * list, and no filter at all when the text is malformed or is not a dictionary.
 */
#include "platform/runtime/TweakFilter.h"
#include "platform/runtime/OpenStepPropertyList.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(RuntimeTweakFilter, BundlesFromEitherForm) {
    struct Case {
        const char* text;
        std::vector<std::string> bundles;
    };
    // The second case packs in a line comment, a block comment, an unquoted name and a trailing
    // comma. In the last two, Bundles given as a plain string yields an empty list, and a nested
    // array is skipped while the string beside it is kept.
    const Case cases[] = {
        {R"({ Filter = { Bundles = ( "com.apple.springboard" ); }; })", {"com.apple.springboard"}},
        {"// tweak filter\n{Filter={Bundles=(com.apple.springboard,\"com.apple.Music\",);};/* end */}",
         {"com.apple.springboard", "com.apple.Music"}},
        {R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>Filter</key><dict><key>Bundles</key>
<array><string>com.apple.springboard</string></array></dict></dict></plist>)",
         {"com.apple.springboard"}},
        // Well-formed but without a usable bundle list: matches nothing.
        {"{ Filter = { Executables = (SpringBoard); }; }", {}},
        {"{ Filter = { Bundles = com.apple.springboard; }; }", {}},
        {"{ Filter = { Bundles = ( (nested), \"com.apple.springboard\" ); }; }", {"com.apple.springboard"}},
    };
    for (auto& c : cases) {
        auto filter = rt::TweakFilter::parse(c.text);
        ASSERT_TRUE(filter) << c.text;
        EXPECT_EQ(filter->bundles(), c.bundles) << c.text;
    }
    auto springboard = rt::TweakFilter::parse(cases[0].text);
    EXPECT_TRUE(springboard->matchesBundle("com.apple.springboard"));
    // One letter short: a name must match in full, not just as a prefix.
    EXPECT_FALSE(springboard->matchesBundle("com.apple.springboar"));
}

TEST(RuntimeTweakFilter, MalformedTextAnswersNothing) {
    // The brackets balance, so depth alone causes the refusal; a recursive parser without a limit
    // could exhaust the stack.
    const std::string deep = std::string(100000, '(') + std::string(100000, ')');
    const std::string cases[] = {
        "",
        "{ Filter = { Bundles = (\"com.apple.springboard\"); }",  // unclosed dictionary
        "{ Filter = { Bundles = (\"com.apple.springboard); }; }", // unterminated string
        "{ Filter = { Bundles = (a b); }; }",                     // missing comma
        "{ Filter { }; }",                                        // missing '='
        "{ Filter = x } trailing",                                // missing ';', trailing text
        "{ } /* unterminated comment",
        "( \"a\\", // escape at the end
        "[1, 2]",  // not a property list
        deep,      // nesting beyond the limit
        "(a, b)",  // not a dictionary
    };
    for (auto& text : cases)
        EXPECT_FALSE(rt::TweakFilter::parse(text)) << text.substr(0, 60);
    EXPECT_FALSE(rt::OpenStepPropertyList::parse(deep));
    // An array is accepted at this level although TweakFilter refuses it, and the escaped quote
    // does not end the string.
    EXPECT_TRUE(rt::OpenStepPropertyList::parse("(a, \"b\\\"c\")"));
}

} // namespace
