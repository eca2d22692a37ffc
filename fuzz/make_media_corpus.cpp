// Writes the seed corpora of the media fuzzers: now-playing records as
// property lists (what players publish, and fields of the wrong type), MPRIS
// Metadata in the MPRIS fuzzer's byte format, and song files with covers in
// their tags.
#include "fuzz/CorpusFile.h"
#include "fuzz/MprisFuzzInput.h"
#include "fuzz/PropertyListSeed.h"
#include "platform/base/PropertyList.h"
#include "platform/mediaremote/MediaRemote.h"
#include "support/TagFiles.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Pairs a seed's file name with its record. The names become files in one folder, so they must
// stay distinct or a later record replaces an earlier one.
std::vector<std::pair<std::string, base::Dictionary>> records() {
    using base::Value;
    base::Dictionary playing{{kMRMediaRemoteNowPlayingInfoTitle, Value(std::string("Harlem Shake"))},
                             {kMRMediaRemoteNowPlayingInfoArtist, Value(std::string("Baauer"))},
                             {kMRMediaRemoteNowPlayingInfoDuration, Value(196.0)},
                             {kMRMediaRemoteNowPlayingInfoElapsedTime, Value(42.5)},
                             {kMRMediaRemoteNowPlayingInfoTimestamp, Value(base::Date{0})}};
    // Works on a copy, so the plain record stays without artwork.
    base::Dictionary withArtwork = playing;
    // A PNG signature and a truncated header: the decoder's refusal path.
    withArtwork[kMRMediaRemoteNowPlayingInfoArtworkData] =
        Value(base::Data{0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 'I', 'H', 'D', 'R'});
    // Each field carries a type other than the one used above: a number for the title, text for
    // the duration, a plain number for the timestamp.
    base::Dictionary wrongTypes{{kMRMediaRemoteNowPlayingInfoTitle, Value(int64_t(7))},
                                {kMRMediaRemoteNowPlayingInfoArtist, Value(base::Array{})},
                                {kMRMediaRemoteNowPlayingInfoDuration, Value(std::string("196"))},
                                {kMRMediaRemoteNowPlayingInfoElapsedTime, Value(true)},
                                {kMRMediaRemoteNowPlayingInfoTimestamp, Value(1.5)},
                                {kMRMediaRemoteNowPlayingInfoArtworkData, Value(std::string("not data"))}};
    // The right types with values far out of range: 1e300 fits no integer type, the elapsed time
    // is negative, and the timestamp lies about 31.7 years before the date's zero point.
    base::Dictionary extremes{{kMRMediaRemoteNowPlayingInfoDuration, Value(1e300)},
                              {kMRMediaRemoteNowPlayingInfoElapsedTime, Value(-1e300)},
                              {kMRMediaRemoteNowPlayingInfoTimestamp, Value(base::Date{-1e9})}};
    return {{"playing", playing},
            {"artwork", withArtwork},
            {"wrong-types", wrongTypes},
            {"extremes", extremes},
            {"empty", {}}};
}

// The first argument of each Writer call numbers the field and the second is its D-Bus type code.
// Field 2 is the length in microseconds, so 196000000 is 196 seconds.
std::vector<std::pair<std::string, std::string>> metadata() {
    using fuzzmpris::Writer;
    std::string full = Writer()
                           .text(0, 'o', "/org/mpris/MediaPlayer2/Track/1")
                           .text(1, 's', "Harlem Shake")
                           .number(2, 'x', 196000000)
                           .artists(3, {"Baauer", "Second"})
                           .text(4, 's', "file:///tmp/cover.png")
                           .text(5, 's', "file:///tmp/song.mp3")
                           .bytes();
    // The same field numbers as in the full seed, with other types: a string where the object path
    // belongs, and a single string where the artists form a list.
    std::string wrongTypes = Writer()
                                 .text(0, 's', "not a path")
                                 .number(1, 'i', 3)
                                 .text(2, 's', "196")
                                 .text(3, 's', "one artist, not a list")
                                 .number(4, 'd', 0)
                                 .bytes();
    // Field 2 four times, once per numeric type. The same 64 set bits are the largest value as 't'
    // and -1 as 'x'; for 'd' the number is the bit pattern of the double 100.0.
    std::string widths = Writer()
                             .number(2, 'u', 5000000)
                             .number(2, 't', ~uint64_t(0))
                             .number(2, 'x', uint64_t(-1))
                             .number(2, 'd', 0x4059000000000000)
                             .bytes();
    // The object path MPRIS reserves for having no current track.
    std::string idle = Writer().text(0, 'o', "/org/mpris/MediaPlayer2/TrackList/NoTrack").bytes();
    // In the last seed "\x03" and "abc" are separate literals because a, b and c are hex digits
    // and would otherwise be read as part of the escape.
    return {{"full", full},
            {"wrong-types", wrongTypes},
            {"widths", widths},
            {"idle", idle},
            {"not-a-dictionary", std::string(1, char(fuzzmpris::kPlainString)) + "\x03"
                                                                                 "abc"}};
}

// Sequences for the MPRIS player fuzzer: step bytes, then what each step reads
// (see fuzz_mpris_player.cpp); Metadata, which reads to the end, comes last.
std::vector<std::pair<std::string, std::string>> playerSequences(const std::string& fullMetadata) {
    // The length goes into a single byte, so a value may have at most 255 characters; "Playing"
    // becomes 7 and its seven letters.
    auto text = [](std::string_view value) {
        return std::string(1, char(value.size())) + std::string(value);
    };
    // Copies the eight bytes in the byte order of the machine that builds the corpus.
    auto int64 = [](int64_t value) { return std::string(reinterpret_cast<const char*>(&value), 8); };
    // Built with a count because a string made from the literal "\0" would be empty. For the same
    // reason the sequences below give explicit lengths wherever a zero byte occurs.
    const std::string playing = std::string(1, '\0') + text("Playing");  // variant 's'
    const std::string position = std::string(1, '\3') + int64(42000000); // variant 'x'
    std::string burst;
    // Each round adds 2 + 9 + 2 + 8 = 21 bytes, 840 in all, with positions climbing from 0 to
    // 39000 in steps of 1000.
    for (int i = 0; i < 40; ++i)
        burst += std::string("\0\1", 2) + playing + std::string("\1\0", 2) + int64(i * 1000);
    return {
        {"changed-all", std::string("\0\7", 2) + playing + position + fullMetadata},
        {"seek-then-read", std::string("\1\0", 2) + int64(42000000) + "\4\3\1" + position},
        {"owner-and-answers", std::string("\2\7\3\1\2\2", 6) + playing + "\3" + position + "\1\1" +
                                  std::string("\0\0", 2) + text("mpv")},
        {"invalidated-refused", std::string("\0\x08\2\0\1\3\0\0", 8)},
        {"burst", burst},
    };
}

// Besides ordinary addresses these cover escapes that are not hex or are cut short (%zz, %4), one
// that decodes to a NUL byte, and base64 with line breaks and a space, with the - and _ alphabet,
// or with nothing but padding.
std::vector<std::pair<std::string, std::string>> artworkUrls() {
    return {{"file", "file:///tmp/My%20Album/cover.jpg"},
            {"localhost-query", "file://localhost/a/b.png?size=large#x"},
            {"other-host", "file://host/x.jpg"},
            {"bad-escape", "file:///%zz%4"},
            {"nul-escape", "file:///a%00b"},
            {"data-jpeg", "data:image/jpeg;base64,/9j/4AAQSkZJRgABAQ=="},
            {"data-lines", "data:image/png;base64,iVBO\r\nRw0K Ggo="},
            {"data-url-safe", "data:;base64,-_-_"},
            {"data-padding", "data:;base64,===="},
            {"data-plain", "data:text/plain,hello"},
            {"remote", "https://example.com/cover.jpg"}};
}

// Each place a cover hides in: ID3v2 pictures beside chapters and a table of
// contents that hold frames of their own, a FLAC picture block, an MP4 covr
// item and MP4 atoms nested a few deep.
std::vector<std::pair<std::string, std::string>> songs() {
    using namespace tagfiles;
    // Only the PNG signature is real; the rest is plain text, so this serves to be found in a tag,
    // not to be decoded as an image.
    const std::string png = "\x89PNG\r\n\x1a\n cover";
    return {
        {"picture.mp3", mp3(pictureFrame(png))},
        {"chapters.mp3", mp3(tableOfContentsFrame(chapterFrame(pictureFrame(png, 0))) + pictureFrame(png))},
        {"nested-chapters.mp3", mp3(nestedChapters(6, pictureFrame(png)))},
        {"picture.flac", flacWithPicture(png)},
        {"cover.m4a", mp4WithCover(png)},
        {"nested.m4a", nestedAtoms(8)}};
}

} // namespace

int main(int argc, char** argv) {
    // Each kind of seed goes to its own subfolder, and one failed write makes the result false
    // without stopping the others.
    return corpus::makerMain(argc, argv, [](const fs::path& folder) {
        bool ok = true;
        // Odd and even last bytes: the fuzzer's play switch both ways.
        for (auto& [name, record] : records())
            ok &= corpus::writePropertyList(folder / "now_playing" / name, base::Value(record));
        for (auto& [name, bytes] : metadata()) {
            ok &= corpus::write(folder / "mpris" / name, bytes);
            // The player sequences embed the full Metadata bytes, so they are written when that
            // seed comes by; renaming it would silently drop the whole mpris_player folder.
            if (name == "full")
                for (auto& [sequence, steps] : playerSequences(bytes))
                    ok &= corpus::write(folder / "mpris_player" / sequence, steps);
        }
        for (auto& [name, url] : artworkUrls())
            ok &= corpus::write(folder / "artwork_url" / name, url);
        for (auto& [name, bytes] : songs())
            ok &= corpus::write(folder / "embedded_artwork" / name, bytes);
        return ok;
    });
}
