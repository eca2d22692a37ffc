#pragma once
// The cover picture embedded in a local audio file's tags, read with TagLib:
// ID3v2 APIC frames (MP3), FLAC picture blocks, the METADATA_BLOCK_PICTURE
// comments of Ogg Vorbis, Opus and Ogg FLAC, and MP4 covr items. The front
// cover is taken where the tags say which picture is which, else the first.
// The format is told by the file's first bytes, not by its name.
//
// The file is held to the rules of file: artwork (MprisArtwork): a regular
// file, opened non-blocking and checked on the open descriptor, and a picture
// of at most MprisArtwork::kMaxBytes. TagLib reads through a stream that
// refuses any single read above kMaxReadBytes and stops answering after
// kMaxTotalBytes, so a tag that claims gigabytes costs no more than that.
// Nesting is bounded before TagLib, which nests by recursion, sees it: of the
// ID3v2 frames only pictures are parsed (chapter and table-of-contents frames,
// which may hold frames to any depth, are kept unread), and an MP4 file whose
// atoms TagLib would descend more than kMaxAtomDepth deep, or walk more than
// kMaxAtoms of, is not handed to it. FLAC and Ogg tags do not nest.
// Anything else (no picture, a format TagLib is not asked for, a broken or
// oversized tag) gives nothing, with one log line where something was wrong.
//
// Threading: any thread. It waits on the disk (a network folder may take
// long), so the player reads from the global queue.
#include "platform/base/Value.h"

#include <cstddef>
#include <optional>
#include <string>

struct MprisEmbeddedArtwork {
    // An ID3v2 tag is read in one piece, pictures and all.
    static constexpr size_t kMaxReadBytes = 32 * 1024 * 1024;
    static constexpr size_t kMaxTotalBytes = 64 * 1024 * 1024;
    // A cover sits 5 deep (moov udta meta ilst covr), sample tables 7.
    static constexpr size_t kMaxAtomDepth = 32;
    static constexpr size_t kMaxAtoms = 10000;

    static std::optional<base::Data> read(const std::string& path);
};
