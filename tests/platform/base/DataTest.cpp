/*
 * Checks that copies of a byte buffer share one allocation, that equality goes by content, and
 * that an identity goes by the buffer itself.
 */
#include "platform/base/Data.h"
#include "platform/base/Value.h"

#include <gtest/gtest.h>

#include <optional>

using base::Data;

// A record handed to every caller holds its artwork once, however often it is copied.
TEST(Data, CopiesShareTheBytesAndEqualityComparesThem) {
    const Data cover(std::vector<uint8_t>(1000, 7));
    const base::Dictionary record{{"artwork", cover}};
    const base::Dictionary copy = record;
    // Equal addresses prove the sharing, through the dictionary and its copy; equal bytes alone
    // would not.
    EXPECT_EQ(copy.at("artwork").asData()->data(), cover.data());

    const struct {
        Data other;
        bool equal;
    } cases[] = {
        {Data(std::vector<uint8_t>(1000, 7)), true}, // the same bytes made apart
        {Data(std::vector<uint8_t>(999, 7)), false},
        {Data(std::vector<uint8_t>(1000, 8)), false},
        {Data(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cover == c.other, c.equal) << c.other.size() << " bytes";
    EXPECT_EQ(Data(), Data(std::vector<uint8_t>{}));
    // An empty value has no buffer, which is why even its own identity names nothing in the next
    // test.
    EXPECT_EQ(Data().data(), nullptr);
}

TEST(Data, AnIdentityNamesItsBufferAndNoOther) {
    // Optional, so that the first owner can be destroyed while the copy lives on.
    auto cover = std::make_optional<Data>(std::vector<uint8_t>(1000, 7));
    const Data::Identity identity = cover->identity();
    Data copy = *cover;
    EXPECT_TRUE(identity.names(copy));
    EXPECT_FALSE(identity.names(Data(std::vector<uint8_t>(1000, 7)))) << "equal bytes elsewhere";
    EXPECT_FALSE(identity.names(Data()));
    EXPECT_FALSE(Data().identity().names(Data()));
    cover.reset();
    EXPECT_TRUE(identity.names(copy)) << "a copy still holds the buffer";
    // The last holder lets go here; equal bytes in a new buffer must not revive the old identity.
    copy = Data(std::vector<uint8_t>(1000, 7));
    EXPECT_FALSE(identity.names(copy));
}
