/*
 * Sends values through XML and binary property lists and back, and checks what is refused: nulls,
 * dates out of range, damaged bytes and nesting that goes too deep. One sample value feeds the
 * round trips, the truncated inputs and the file test. Encoders and parser answer an optional,
 * which the tests dereference directly where the value is known to encode. The file test needs the
 * fixture for its root and its quiet log, and the last test covers typed lookup in a dictionary.
 */
#include "platform/base/PropertyList.h"

#include "DeviceRootFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

using namespace base;

namespace {
// Gathers values that are easily lost on the way: both ends of int64_t, a real without a fraction,
// text that XML must escape, empty containers and a negative date. Dates are whole seconds because
// the XML form has no room for fractions, and there is no null because null does not encode.
Value sample() {
    return Dictionary{
        {"bool", true},
        {"false", false},
        {"int", 42},
        {"negative", int64_t(-5)},
        {"min", std::numeric_limits<int64_t>::min()},
        {"max", std::numeric_limits<int64_t>::max()},
        {"big", int64_t(1) << 40},
        {"real", 0.1},
        {"wholeReal", 3.0},
        {"text", "Harlem Shake <&> \"ü\""},
        {"empty", ""},
        {"data", Data{0, 1, 2, 255}},
        {"date", Date{-12345}},
        {"now", Date{820454400}},
        {"list", Array{1, "two", Array{}, Dictionary{{"bundleID", "com.apple.Music"}}}},
        {"nested", Dictionary{{"inner", Dictionary{}}}},
    };
}
} // namespace

TEST(BasePropertyList, RoundTripsEveryTypeThroughXmlAndBinary) {
    Value value = sample();
    auto xml = PropertyList::toXML(value);
    ASSERT_TRUE(xml);
    EXPECT_EQ(PropertyList::parse(*xml), value);

    auto binary = PropertyList::toBinary(value);
    ASSERT_TRUE(binary);
    // parse reads both formats, so the round trip alone would not show that the bytes are binary;
    // the header does.
    EXPECT_EQ(std::string(binary->begin(), binary->begin() + 8), "bplist00");
    EXPECT_EQ(PropertyList::parse(*binary), value);
}

TEST(BasePropertyList, BinaryDatesKeepMicroseconds) {
    // These fractions are exact both in a double and in microseconds (0.25 s is 250000), so plain
    // equality can be used.
    for (double seconds : {820454400.25, -12345.5, 3.75}) {
        Value date = Date{seconds};
        EXPECT_EQ(PropertyList::parse(*PropertyList::toBinary(date)), date) << seconds;
    }
    // 1e10 is above 4294967295, the largest unsigned 32-bit number, and the encoder answers
    // nothing instead of a wrapped date.
    EXPECT_FALSE(PropertyList::toBinary(Date{1e10})) << "beyond 32-bit seconds";
}

TEST(BasePropertyList, NonDictionaryRootsRoundTrip) {
    for (const Value& value : {Value(7), Value("text"), Value(Array{true, 1.5})}) {
        EXPECT_EQ(PropertyList::parse(*PropertyList::toXML(value)), value) << value.description();
        EXPECT_EQ(PropertyList::parse(*PropertyList::toBinary(value)), value) << value.description();
    }
}

TEST(BasePropertyList, NullDoesNotEncode) {
    // A null at any level fails the whole encoding; it is not dropped from its array or
    // dictionary.
    for (const Value& value : {Value(), Value(Array{1, Value()}), Value(Dictionary{{"k", Value()}})}) {
        EXPECT_FALSE(PropertyList::toXML(value)) << value.description();
        EXPECT_FALSE(PropertyList::toBinary(value)) << value.description();
    }
}

TEST(BasePropertyList, BytesThatAreNotAPropertyListAnswerNothing) {
    std::string xml = *PropertyList::toXML(sample());
    Data binary = *PropertyList::toBinary(sample());
    std::string deep;
    // Ten levels past the limit, with every tag closed, so depth is the only reason to refuse this
    // list.
    for (int i = 0; i < PropertyList::kMaxDepth + 10; ++i)
        deep += "<array>";
    for (int i = 0; i < PropertyList::kMaxDepth + 10; ++i)
        deep += "</array>";

    // The string with zero bytes needs its explicit length of 12, or it would end at the first
    // zero. Cutting one byte off the end of the binary list displaces the trailer, which is found
    // by counting back from the end.
    const std::string cases[] = {
        "",
        "garbage",
        "bplist00",
        std::string("bplist00\0\0\0\0", 12),
        xml.substr(0, xml.size() / 2),
        std::string(binary.begin(), binary.begin() + binary.size() / 2),
        std::string(binary.begin(), binary.end() - 1),
        "<plist><dict><key>a</key></plist>",
        "<?xml version=\"1.0\"?><plist version=\"1.0\">" + deep + "</plist>",
    };
    for (auto& bytes : cases)
        EXPECT_FALSE(PropertyList::parse(bytes)) << bytes.substr(0, 40);
}

using BasePropertyListFile = DeviceRootFixture;

TEST_F(BasePropertyListFile, ReadFileIsQuietWhenMissingAndLogsWhenBroken) {
    EXPECT_FALSE(PropertyList::readFile(root / "missing.plist"));
    EXPECT_TRUE(SystemLog::shared().lines().empty());

    auto broken = writeFile("/broken.plist", "<plist><dict>");
    EXPECT_FALSE(PropertyList::readFile(broken));
    // Exactly one line names the broken file, while the missing one above left none.
    EXPECT_EQ(logLinesContaining("broken.plist"), 1u);

    auto good = writeFile("/good.plist", *PropertyList::toXML(sample()));
    EXPECT_EQ(PropertyList::readFile(good), sample());
}

TEST(BaseValue, LookupAnswersAMemberOfTheTypeAskedForOrNothing) {
    using namespace base;
    const Dictionary record{{"title", Value(std::string("Harlem Shake"))},
                            {"count", Value(int64_t(3))},
                            {"stamp", Value(Date{42})},
                            {"bytes", Value(Data{1, 2})}};
    // Without a type, lookup answers a pointer to the member inside the record, so it is good only
    // while the record lives and is unchanged.
    EXPECT_EQ(lookup(record, "count"), &record.at("count"));
    EXPECT_EQ(lookup(record, "missing"), nullptr);
    EXPECT_EQ(lookup<std::string>(record, "title"), "Harlem Shake");
    EXPECT_EQ(lookup<double>(record, "count"), 3.0) << "any number reads as a double";
    EXPECT_EQ(lookup<int64_t>(record, "count"), 3);
    EXPECT_EQ(lookup<Date>(record, "stamp"), Date{42});
    EXPECT_EQ(lookup<Data>(record, "bytes"), (Data{1, 2}));
    // A date is not a number even though it holds one. A wrong type and a missing key give the
    // same empty answer, so a caller cannot tell them apart.
    for (const char* key : {"title", "stamp", "bytes", "missing"})
        EXPECT_EQ(lookup<double>(record, key), std::nullopt) << key;
    EXPECT_EQ(lookup<std::string>(record, "count"), std::nullopt);
    EXPECT_EQ(lookup<Data>(record, "title"), std::nullopt);
}
