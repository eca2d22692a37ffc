/*
 * Tests the two URL parsers of MprisArtwork on strings alone, without opening a file or using the
 * bus. Each test walks a table in which nullopt means the URL must be refused.
 */
#include "platform/mediaremote/MprisArtwork.h"

#include <gtest/gtest.h>

namespace {

// An empty host and localhost both count as local. Escapes are decoded, so %2E becomes a dot,
// while a query or fragment is cut off. Cut-short or non-hex escapes and an encoded NUL refuse the
// whole URL.
TEST(MprisArtworkUrl, FilePathsAreLocalAndPercentDecoded) {
    struct Case {
        const char* url;
        std::optional<std::string> path;
    } cases[] = {
        {"file:///music/cover.jpg", "/music/cover.jpg"},
        {"file://localhost/music/My%20Album/cover%2Ejpg", "/music/My Album/cover.jpg"},
        {"file:///music/%C3%A9t%C3%A9.png", "/music/\xc3\xa9t\xc3\xa9.png"},
        {"file:///music/a.jpg?size=2#x", "/music/a.jpg"},
        {"file://otherhost/music/cover.jpg", std::nullopt},
        {"file:///music/bad%2", std::nullopt},
        {"file:///music/bad%zz", std::nullopt},
        {"file:///music/nul%00.jpg", std::nullopt},
        {"file:music/cover.jpg", std::nullopt},
        {"http://example.com/cover.jpg", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MprisArtwork::filePath(c.url), c.path) << c.url;
}

// Missing padding is accepted, but a single leftover character is not, since its 6 bits cannot
// fill a byte.
TEST(MprisArtworkUrl, DataUrlsDecodeBase64Only) {
    struct Case {
        const char* url;
        std::optional<std::string> bytes;
    } cases[] = {
        {"data:image/png;base64,aGVsbG8=", "hello"},
        {"data:image/png;base64,aGVsbG8", "hello"},
        {"data:;base64,aGk=", "hi"},
        {"data:image/jpeg;base64,/9j/", "\xff\xd8\xff"},
        {"data:image/png;base64,", ""},
        {"data:image/png;base64,aGVs*G8=", std::nullopt},
        {"data:image/png;base64,a", std::nullopt},
        {"data:image/png;base64,aG=Vs", std::nullopt},
        {"data:image/png,hello", std::nullopt},
        {"data:image/png;base64", std::nullopt},
    };
    for (const auto& c : cases) {
        auto bytes = MprisArtwork::dataBytes(c.url);
        // Stays nullopt for a refused URL, so that an empty payload, which decodes to an empty
        // string, remains a different result.
        std::optional<std::string> text;
        if (bytes)
            text = std::string(bytes->begin(), bytes->end());
        EXPECT_EQ(text, c.bytes) << c.url;
    }
}

} // namespace
