#pragma once
// Song files built byte by byte around their tags, for the embedded-cover
// reader's tests and fuzz seeds: ID3v2.3 tags with pictures, chapters and
// tables of contents (nested as deep as asked), FLAC picture blocks and MP4
// atoms down to a covr item. The audio after a tag is a token: enough for
// the format to be told, not for a player.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tagfiles {

inline std::string be32(uint32_t n) {
    return {char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
}

inline std::string be24(uint32_t n) {
    return {char(n >> 16), char(n >> 8), char(n)};
}

// An ID3v2.3 frame: plain 32-bit size, no flags.
inline std::string id3Frame(const std::string& id, const std::string& body) {
    return id + be32(uint32_t(body.size())) + std::string(2, '\0') + body;
}

// An ID3v2.3 tag around `frames`; `claimedSize` (when not 0) is what its header says it holds.
inline std::string id3Tag(const std::string& frames, uint32_t claimedSize = 0) {
    const uint32_t size = claimedSize ? claimedSize : uint32_t(frames.size());
    return std::string("ID3\x03\0\0", 6) + char(size >> 21 & 0x7f) + char(size >> 14 & 0x7f) +
           char(size >> 7 & 0x7f) + char(size & 0x7f) + frames;
}

// An APIC frame of a PNG picture; type 3 is the front cover.
inline std::string pictureFrame(const std::string& picture, char type = 3) {
    return id3Frame("APIC", std::string("\0image/png\0", 11) + type + '\0' + picture);
}

// What comes before the frames a chapter holds: its element id, then start
// and end times and offsets.
inline const std::string kChapterStart = std::string("c\0", 2) + std::string(16, '\0');
// ... and a table of contents of one child chapter.
inline const std::string kTableOfContentsStart = std::string("t\0", 2) + "\x03\x01" + std::string("c\0", 2);

inline std::string chapterFrame(const std::string& frames) {
    return id3Frame("CHAP", kChapterStart + frames);
}

inline std::string tableOfContentsFrame(const std::string& frames) {
    return id3Frame("CTOC", kTableOfContentsStart + frames);
}

// Chapters and tables of contents, each inside the one before, `depth` of them
// in all, around `innermost`. Written outside in, so a deep one costs its size.
inline std::string nestedChapters(size_t depth, const std::string& innermost) {
    auto isChapter = [&](size_t level) { return (depth - 1 - level) % 2 == 0; }; // level 0 outermost
    std::vector<uint32_t> bodySizes(depth);
    uint32_t inner = uint32_t(innermost.size());
    for (size_t level = depth; level-- > 0;) {
        bodySizes[level] =
            uint32_t((isChapter(level) ? kChapterStart : kTableOfContentsStart).size()) + inner;
        inner = 10 + bodySizes[level];
    }
    std::string frames;
    frames.reserve(inner);
    for (size_t level = 0; level < depth; ++level)
        frames += (isChapter(level) ? "CHAP" : "CTOC") + be32(bodySizes[level]) + std::string(2, '\0') +
                  (isChapter(level) ? kChapterStart : kTableOfContentsStart);
    return frames + innermost;
}

inline std::string mpegAudio() {
    return std::string("\xff\xfb\x90\x00", 4) + std::string(400, '\0');
}

inline std::string mp3(const std::string& frames) {
    return id3Tag(frames) + mpegAudio();
}

// "fLaC", a stream-info block and a last block of one front-cover PNG picture.
inline std::string flacWithPicture(const std::string& picture) {
    std::string info(34, '\0');
    info[0] = 0x10; // the smallest block, 4096 samples, and the largest
    info[2] = 0x10;
    info[10] = 0x0a; // 44.1 kHz, one channel, 16 bits
    info[11] = char(0xc4);
    info[12] = 0x40;
    info[13] = char(0xf0);
    std::string block = be32(3) + be32(9) + "image/png" + be32(0) + be32(1) + be32(1) + be32(24) + be32(0) +
                        be32(uint32_t(picture.size())) + picture;
    return std::string("fLaC") + '\0' + be24(uint32_t(info.size())) + info + char(0x80 | 6) +
           be24(uint32_t(block.size())) + block;
}

inline std::string mp4Atom(const std::string& type, const std::string& body) {
    return be32(uint32_t(8 + body.size())) + type + body;
}

inline std::string mp4FileType() {
    return mp4Atom("ftyp", std::string("M4A ") + be32(0) + "M4A isom");
}

// An MP4 file whose moov/udta/meta/ilst holds a covr item of one PNG picture.
inline std::string mp4WithCover(const std::string& picture) {
    const std::string data = mp4Atom("data", be32(14) + be32(0) + picture);
    const std::string handler = mp4Atom("hdlr", std::string(8, '\0') + "mdirappl" + std::string(9, '\0'));
    const std::string meta = mp4Atom("meta", be32(0) + handler + mp4Atom("ilst", mp4Atom("covr", data)));
    return mp4FileType() + mp4Atom("moov", mp4Atom("udta", meta));
}

// An MP4 file whose moov holds a moov, and so on, `depth` in all.
inline std::string nestedAtoms(size_t depth) {
    std::string atoms = mp4FileType();
    for (size_t level = 0; level < depth; ++level)
        atoms += be32(uint32_t(8 * (depth - level))) + "moov";
    return atoms;
}

} // namespace tagfiles
