/*
 * Checks that cover pictures are read out of song files byte for byte, and that unsuitable files
 * are turned away with no picture. One test compares songs tagged by ffmpeg with the image files
 * they were made from. The other needs no tools: it builds small MP3 files by hand in a scratch
 * folder, bends them out of shape and looks for the matching log lines.
 */
#include "platform/mediaremote/MprisEmbeddedArtwork.h"

#include "TaggedSongs.h"
#include "platform/base/SystemLog.h"
#include "platform/mediaremote/MprisArtwork.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened yields an empty string, not an error.
std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Keeps "no picture" apart from an empty picture and makes the bytes comparable with contents().
std::optional<std::string> embedded(const fs::path& path) {
    auto bytes = MprisEmbeddedArtwork::read(path.string());
    return bytes ? std::optional<std::string>(std::string(bytes->begin(), bytes->end())) : std::nullopt;
}

// Most significant byte first, as ID3v2.3 stores frame sizes: 1013 becomes 00 00 03 F5.
std::string be32(uint32_t n) {
    return {char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
}

// An ID3v2.3 tag of one APIC front cover of `pictureBytes` bytes, then a little
// MPEG audio; `claimedTagBytes` (when not 0) is what the header says the tag is.
std::string mp3WithPicture(size_t pictureBytes, uint32_t claimedTagBytes = 0) {
    // The length 13 is given because the literal holds NUL bytes and would otherwise end at the
    // first one. It covers the text encoding, MIME type, picture type and empty description.
    std::string body = std::string("\0image/png\0\x03\0", 13) + std::string(pictureBytes, 'P');
    std::string frame = "APIC" + be32(uint32_t(body.size())) + std::string(2, '\0') + body;
    const uint32_t size = claimedTagBytes ? claimedTagBytes : uint32_t(frame.size());
    // The tag size is stored as four bytes of 7 bits each, which leaves room for 28 bits. A 1000
    // byte picture makes a frame of 10 + 13 + 1000 = 1023 bytes, written as 00 00 07 7F.
    std::string header = std::string("ID3\x03\0\0", 6) + char(size >> 21 & 0x7f) + char(size >> 14 & 0x7f) +
                         char(size >> 7 & 0x7f) + char(size & 0x7f);
    return header + frame + std::string("\xff\xfb\x90\x00", 4) + std::string(400, '\0');
}

class MprisEmbeddedArtworkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        base::SystemLog::shared().setMirrorsToStderr(false);
        base::SystemLog::shared().clear();
        // The process id keeps test processes running at the same time out of each other's folder.
        scratch = fs::temp_directory_path() / ("tl-embedded-" + std::to_string(getpid()));
        fs::create_directories(scratch);
    }
    void TearDown() override { fs::remove_all(scratch); }

    fs::path scratch;
};

TEST_F(MprisEmbeddedArtworkTest, TheFrontCoverOfEachFormatAsFfmpegTagsIt) {
    const auto songs = makeTaggedSongs();
    // Without ffmpeg there are no songs to read, so the test is skipped rather than failed.
    if (!songs)
        GTEST_SKIP() << "ffmpeg is not installed (scripts/install-deps)";
    const fs::path& tagged = *songs;
    struct Case {
        const char* song;
        std::optional<const char*> cover;
    } cases[] = {
        {"delta.mp3", "green.png"}, // after an "other" picture
        {"song.flac", "blue.png"},    {"song.m4a", "cyan.jpg"},    {"song.ogg", "yellow.png"},
        {"song.opus", "magenta.png"}, {"plain.ogg", std::nullopt},
    };
    for (const Case& c : cases) {
        std::optional<std::string> expected;
        if (c.cover)
            expected = contents(tagged / *c.cover);
        EXPECT_EQ(embedded(tagged / c.song), expected) << c.song;
    }
    // Told by the content, not the name.
    fs::copy_file(tagged / "song.flac", scratch / "song.mp3");
    // A FLAC file under an .mp3 name must still give its FLAC cover.
    EXPECT_EQ(embedded(scratch / "song.mp3"), contents(tagged / "blue.png"));
    // Removes the parent of the returned folder, so makeTaggedSongs must place its songs inside a
    // directory of its own.
    fs::remove_all(tagged.parent_path());
}

TEST_F(MprisEmbeddedArtworkTest, OnlyRegularFilesWithinTheBoundsAreRead) {
    // Nothing ever writes to this pipe, so a reader that simply opened it could block for good.
    ASSERT_EQ(mkfifo((scratch / "fifo.mp3").c_str(), 0600), 0);
    fs::create_directories(scratch / "folder.mp3");
    std::ofstream(scratch / "garbage.mp3", std::ios::binary) << std::string(5000, '\x5a');
    // The header still announces the full 1023 byte tag, but the file ends after 300 bytes.
    std::ofstream(scratch / "truncated.mp3", std::ios::binary) << mp3WithPicture(1000).substr(0, 300);
    std::ofstream(scratch / "small.mp3", std::ios::binary) << mp3WithPicture(1000);
    // One byte over the limit, with a tag that is otherwise well formed, so size is the only
    // reason to refuse it.
    std::ofstream(scratch / "oversized.mp3", std::ios::binary) << mp3WithPicture(MprisArtwork::kMaxBytes + 1);
    {
        // A tag that claims 200 MB in a sparse file of 1 GB: refused before anything that large is made.
        std::ofstream(scratch / "claims.mp3", std::ios::binary) << mp3WithPicture(1000, 200 * 1024 * 1024);
        // Grown to 1 GB so that the claimed 200 MB fits inside the file; a plain comparison with
        // the file's length would not refuse it.
        fs::resize_file(scratch / "claims.mp3", uintmax_t(1) << 30);
    }

    // The counterpart to the refusals below: it shows that a tag built by mp3WithPicture is
    // readable when left intact.
    EXPECT_EQ(embedded(scratch / "small.mp3"), std::string(1000, 'P'));
    for (const char* name : {"fifo.mp3", "folder.mp3", "missing.mp3", "garbage.mp3", "truncated.mp3",
                             "oversized.mp3", "claims.mp3"})
        EXPECT_FALSE(embedded(scratch / name)) << name;
    // Opens without trouble but never reaches an end, so reading it whole would not finish.
    EXPECT_FALSE(MprisEmbeddedArtwork::read("/dev/zero"));
    auto& log = base::SystemLog::shared();
    // The log was cleared in SetUp, so these lines can only come from the reads above. Each names
    // its file and the reason.
    EXPECT_TRUE(log.contains("MPRIS: song file " + (scratch / "fifo.mp3").string() +
                             " is not a regular file, ignored"));
    EXPECT_TRUE(log.contains("MPRIS: the picture in " + (scratch / "oversized.mp3").string() +
                             " is larger than 8 MB, ignored"));
    EXPECT_TRUE(log.contains("MPRIS: the tags of " + (scratch / "claims.mp3").string() +
                             " ask to read more than 32 MB at once or 64 MB in all; read no further"));
}

} // namespace
