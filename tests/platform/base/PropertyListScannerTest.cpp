#include "platform/base/PropertyListScanner.h"
#include "platform/base/PropertyList.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using base::PropertyList;
using base::PropertyListScanner;

namespace {

std::string repeated(const std::string& piece, int times) {
    std::string out;
    out.reserve(piece.size() * size_t(times));
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

std::string xmlList(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">" +
           body + "</plist>\n";
}

// An XML list whose containers nest `depth` deep, in turn `open` and `close`.
std::string nestedXml(int depth, const std::string& open, const std::string& close) {
    return xmlList(repeated(open, depth) + repeated(close, depth));
}

// A binary list of arrays: object i refers to the objects in refs[i]
// (an object without references is an empty array). Object 0 is the root.
std::string binaryArrays(const std::vector<std::vector<uint64_t>>& refs) {
    const size_t refSize = 4, offsetSize = 4;
    std::string out = "bplist00";
    std::vector<uint64_t> offsets;
    auto bigEndian = [&](uint64_t v, size_t n) {
        for (size_t i = n; i-- > 0;)
            out += char((v >> (8 * i)) & 0xFF);
    };
    for (const auto& children : refs) {
        offsets.push_back(out.size());
        if (children.size() < 15) {
            out += char(0xA0 | children.size());
        } else {
            out += char(0xAF);
            out += char(0x13);
            bigEndian(children.size(), 8);
        }
        for (uint64_t child : children)
            bigEndian(child, refSize);
    }
    uint64_t table = out.size();
    for (uint64_t offset : offsets)
        bigEndian(offset, offsetSize);
    out += std::string(6, '\0');
    out += char(offsetSize);
    out += char(refSize);
    bigEndian(refs.size(), 8);
    bigEndian(0, 8);
    bigEndian(table, 8);
    return out;
}

std::string binaryChain(int depth) {
    std::vector<std::vector<uint64_t>> refs(static_cast<size_t>(depth));
    for (int i = 0; i + 1 < depth; ++i)
        refs[size_t(i)] = {uint64_t(i + 1)};
    return binaryArrays(refs);
}

std::string why(const std::string& bytes) {
    std::string reason;
    EXPECT_FALSE(PropertyList::parse(bytes, &reason)) << bytes.substr(0, 60);
    return reason;
}

} // namespace

// These crashed the shell at every boot: the library built and freed the
// tree recursively before any depth check of ours could run.
TEST(PropertyListScanner, RefusesHostileNestingBeforeTheLibraryBuildsIt) {
    const std::string cases[] = {
        nestedXml(200000, "<array>", "</array>"),
        nestedXml(200000, "<dict><key>k</key>", "</dict>"),
        nestedXml(100000, "<array><dict><key>k</key>", "</dict></array>"),
        xmlList(repeated("<array>", 200000)), // never closed
        // The library reads on after the outermost element has closed.
        xmlList("<array/>") + repeated("<array>", 200000),
        binaryChain(100000),
    };
    for (const auto& bytes : cases)
        EXPECT_EQ(why(bytes), "nested deeper than 514");
}

TEST(PropertyListScanner, DepthUpToTheLimitParsesAndOneMoreDoesNot) {
    // Depths of containers 0..kMaxDepth are values; the scan allows two levels of slack.
    const int deepest = PropertyList::kMaxDepth + 1;
    EXPECT_TRUE(PropertyList::parse(nestedXml(deepest, "<array>", "</array>")));
    EXPECT_TRUE(PropertyList::parse(binaryChain(deepest)));
    EXPECT_FALSE(PropertyList::parse(nestedXml(deepest + 1, "<array>", "</array>")));
    EXPECT_FALSE(PropertyList::parse(binaryChain(deepest + 1)));
}

// Text that looks like a closing tag but is none to the library must not
// hide the levels that follow it.
TEST(PropertyListScanner, ClosingTagsTheLibraryDoesNotReadDoNotHideNesting) {
    const char* pieces[] = {
        "<array><!-- </array> -->",
        "<array><string><![CDATA[</array>]]></string>",
        "<array><string>a<!-- </string></array> --></string>",
        "<array x=\"></array>\">",
        "<array><?pi \"?></array>\" ?>",
    };
    for (const char* piece : pieces) {
        std::string bytes = xmlList(repeated(piece, 2000) + repeated("</array>", 2000));
        EXPECT_EQ(PropertyListScanner::refusal(bytes, PropertyList::kMaxDepth + 2), "nested deeper than 514")
            << piece;
    }
}

TEST(PropertyListScanner, BinaryListsThatLoopOrExpandWithoutBoundAreRefused) {
    EXPECT_EQ(why(binaryArrays({{1}, {0}})), "refers to itself");
    EXPECT_EQ(why(binaryArrays({{0}})), "refers to itself");
    // 40 arrays each referring twice to the next: 2^40 values once copied out.
    std::vector<std::vector<uint64_t>> doubling(40);
    for (uint64_t i = 0; i + 1 < 40; ++i)
        doubling[i] = {i + 1, i + 1};
    EXPECT_EQ(why(binaryArrays(doubling)), "expands to more than 4194304 values");
    // Shared objects are fine within the bound: ten arrays of 15 references to one leaf.
    std::vector<std::vector<uint64_t>> shared(12);
    for (uint64_t i = 0; i < 10; ++i)
        shared[0].push_back(i + 1);
    for (uint64_t i = 1; i <= 10; ++i)
        shared[i] = std::vector<uint64_t>(15, 11);
    EXPECT_TRUE(PropertyList::parse(binaryArrays(shared)));
    EXPECT_EQ(why(binaryArrays({{5}})), "is not a well-formed binary property list");
}

TEST(PropertyListScanner, WhatTheWritersProduceAlwaysPasses) {
    base::Array rows;
    for (int i = 0; i < 2000; ++i)
        rows.emplace_back(
            base::Dictionary{{"title", "Song \"" + std::to_string(i) + "\" <live> & more"},
                             {"data", base::Data{0, 1, 2}},
                             {"list", base::Array{1, 2.5, true, base::Array{}, base::Dictionary{}}}});
    base::Value value = base::Dictionary{{"rows", rows}, {"deep", base::Array{base::Array{base::Array{}}}}};
    auto xml = PropertyList::toXML(value);
    auto binary = PropertyList::toBinary(value);
    ASSERT_TRUE(xml && binary);
    EXPECT_EQ(PropertyListScanner::refusal(*xml, 8), std::nullopt);
    std::string binaryText(binary->begin(), binary->end());
    EXPECT_EQ(PropertyListScanner::refusal(binaryText, 8), std::nullopt);
    EXPECT_EQ(PropertyList::parse(*xml), value);
}
