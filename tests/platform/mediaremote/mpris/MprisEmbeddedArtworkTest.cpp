/*
 * Checks which picture is read out of a song file's tags, and which files are refused. Songs come
 * from ffmpeg where it is installed, and otherwise from tags built byte by byte, which allows
 * damaged, oversized and deeply nested ones. The tests write such files to a scratch folder, read
 * them through one helper that turns the picture into a string, and look in the system log for the
 * reason of a refusal.
 */
#include "platform/mediaremote/MprisEmbeddedArtwork.h"

#include "TaggedSongs.h"
#include "platform/base/SystemLog.h"
#include "platform/mediaremote/MprisArtwork.h"
#include "support/TagFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Keeps "no picture" apart from a picture of no bytes: the first is nullopt, the second an empty
// string.
std::optional<std::string> embedded(const fs::path& path) {
    auto bytes = MprisEmbeddedArtwork::read(path.string());
    return bytes ? std::optional<std::string>(std::string(bytes->begin(), bytes->end())) : std::nullopt;
}

// An ID3v2.3 tag of one APIC front cover of `pictureBytes` bytes, then a little
// MPEG audio; `claimedTagBytes` (when not 0) is what the header says the tag is.
std::string mp3WithPicture(size_t pictureBytes, uint32_t claimedTagBytes = 0) {
    return tagfiles::id3Tag(tagfiles::pictureFrame(std::string(pictureBytes, 'P')), claimedTagBytes) +
           tagfiles::mpegAudio();
}

class MprisEmbeddedArtworkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        base::SystemLog::shared().setMirrorsToStderr(false);
        base::SystemLog::shared().clear();
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        scratch = fs::temp_directory_path() / ("tl-embedded-" + std::to_string(getpid()));
        fs::create_directories(scratch);
    }
    void TearDown() override { fs::remove_all(scratch); }

    fs::path scratch;
};

TEST_F(MprisEmbeddedArtworkTest, TheFrontCoverOfEachFormatAsFfmpegTagsIt) {
    // Comes back empty without ffmpeg, and the test is then skipped rather than failed.
    const auto songs = makeTaggedSongs();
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
    EXPECT_EQ(embedded(scratch / "song.mp3"), contents(tagged / "blue.png"));
    fs::remove_all(tagged.parent_path());
}

TEST_F(MprisEmbeddedArtworkTest, OnlyRegularFilesWithinTheBoundsAreRead) {
    // Opening a FIFO that has no writer blocks, so a reader that did not check the file type first
    // would hang here.
    ASSERT_EQ(mkfifo((scratch / "fifo.mp3").c_str(), 0600), 0);
    fs::create_directories(scratch / "folder.mp3");
    std::ofstream(scratch / "garbage.mp3", std::ios::binary) << std::string(5000, '\x5a');
    // Cut to 300 bytes, well inside the picture of 1000, so the tag announces more than the file
    // holds.
    std::ofstream(scratch / "truncated.mp3", std::ios::binary) << mp3WithPicture(1000).substr(0, 300);
    std::ofstream(scratch / "small.mp3", std::ios::binary) << mp3WithPicture(1000);
    // One byte over the picture limit, so it is this bound that is tested and not some larger one.
    std::ofstream(scratch / "oversized.mp3", std::ios::binary) << mp3WithPicture(MprisArtwork::kMaxBytes + 1);
    {
        // A tag that claims 200 MB in a sparse file of 1 GB: refused before anything that large is made.
        std::ofstream(scratch / "claims.mp3", std::ios::binary) << mp3WithPicture(1000, 200 * 1024 * 1024);
        // With the file grown to 1 GB the claimed 200 MB lie within its size, so the claim cannot
        // be turned down merely for reaching past the end.
        fs::resize_file(scratch / "claims.mp3", uintmax_t(1) << 30);
    }

    // The control: it comes from the same builder as the damaged files, so their refusal is due to
    // the damage.
    EXPECT_EQ(embedded(scratch / "small.mp3"), std::string(1000, 'P'));
    for (const char* name : {"fifo.mp3", "folder.mp3", "missing.mp3", "garbage.mp3", "truncated.mp3",
                             "oversized.mp3", "claims.mp3"})
        EXPECT_FALSE(embedded(scratch / name)) << name;
    EXPECT_FALSE(MprisEmbeddedArtwork::read("/dev/zero"));
    auto& log = base::SystemLog::shared();
    EXPECT_TRUE(log.contains("MPRIS: song file " + (scratch / "fifo.mp3").string() +
                             " is not a regular file, ignored"));
    EXPECT_TRUE(log.contains("MPRIS: the picture in " + (scratch / "oversized.mp3").string() +
                             " is larger than 8 MB, ignored"));
    EXPECT_TRUE(log.contains("MPRIS: the tags of " + (scratch / "claims.mp3").string() +
                             " ask to read more than 32 MB at once or 64 MB in all; read no further"));
}

// Tags that nest: ID3v2 chapters and tables of contents hold frames, MP4
// atoms hold atoms. As deep as a file of a few hundred kilobytes makes them,
// read on a thread of their own as the player reads them, they give the cover
// outside them, or nothing with one line where the nesting is refused.
TEST_F(MprisEmbeddedArtworkTest, NestingIsBoundedBeforeTheTagsAreParsed) {
    using namespace tagfiles;
    const std::string cover = "front cover", other = "chapter picture";
    // The picture outside the chapters has to win whether it comes before or after them, and even
    // when only the chapter's picture is marked as a front cover. The atom cases sit on both sides
    // of the bound: 32 levels are parsed and simply hold no cover, 33 are refused with a log line.
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<std::string> expected;
        const char* logged = nullptr;
    } cases[] = {
        {"chapters.mp3", mp3(pictureFrame(cover) + nestedChapters(20000, pictureFrame(other, 0))), cover},
        {"chapters-first.mp3", mp3(nestedChapters(20000, pictureFrame(other)) + pictureFrame(cover)), cover},
        {"a-chapter.mp3", mp3(chapterFrame(pictureFrame(other)) + pictureFrame(cover, 0)), cover},
        {"atoms.m4a", nestedAtoms(70000), std::nullopt, "nest deeper than 32 or number more than 10000"},
        {"atoms-at-the-bound.m4a", nestedAtoms(MprisEmbeddedArtwork::kMaxAtomDepth), std::nullopt},
        {"atoms-past-the-bound.m4a", nestedAtoms(MprisEmbeddedArtwork::kMaxAtomDepth + 1), std::nullopt,
         "nest deeper than 32 or number more than 10000"},
        {"cover.m4a", mp4WithCover(cover), cover},
        {"cover.flac", flacWithPicture(cover), cover},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        base::SystemLog::shared().clear();
        std::ofstream(scratch / c.name, std::ios::binary) << c.bytes;
        std::optional<std::string> read;
        // Joined at once, so the result written by reference is complete before it is compared.
        std::thread([&] { read = embedded(scratch / c.name); }).join();
        EXPECT_EQ(read, c.expected);
        const std::string line = "MPRIS: the atoms of " + (scratch / c.name).string();
        // Both atoms at the bound and atoms past it give nullopt; only the log line tells a file
        // that was parsed without a find from one that was refused. A case with no logged text
        // must therefore leave no such line.
        EXPECT_EQ(base::SystemLog::shared().contains(line), c.logged != nullptr);
        if (c.logged) {
            EXPECT_TRUE(base::SystemLog::shared().contains(line + " " + c.logged + "; not read"));
        }
    }
}

} // namespace
