/*
 * Finds the cover picture in an audio file's tags and copies it out. read opens the file, formatOf
 * tells the format, and for MP4 walkAtoms measures the nesting before TagLib parses anything.
 * pictureIn then runs the matching TagLib reader over a BoundedReadStream and gathers the pictures
 * in a Choice, whose winner read copies into base::Data. The steps share one descriptor and read
 * it with pread, so none disturbs another's position; it has to stay open until the stream is done
 * with.
 */
#include "platform/mediaremote/MprisEmbeddedArtwork.h"

#include "platform/base/SystemLog.h"
#include "platform/mediaremote/MprisArtwork.h"

#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/mpegfile.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/tiostream.h>
#include <taglib/vorbisfile.h>
#include <taglib/xiphcomment.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

// TagLib's view of the open file: reads with pread, no single one above
// kMaxReadBytes and none once kMaxTotalBytes have been handed out; writing is
// refused. A refused read answers no bytes, which TagLib takes as a broken tag.
class BoundedReadStream final : public TagLib::IOStream {
  public:
    // The descriptor is borrowed, and read closes it. size is the length found at opening, so
    // bytes appended later are not seen.
    BoundedReadStream(int fd, std::string path, size_t size)
        : fd_(fd), path_(std::move(path)), size_(long(size)) {}

    TagLib::FileName name() const override { return path_.c_str(); }
    TagLib::ByteVector readBlock(unsigned long length) override {
        // Trimmed to what is left of the file before the limits are tested, so a tag claiming 1 GB
        // in a 10 MB file is not refused but gets the rest of the file. At or past the end the
        // length becomes 0.
        length = std::min<unsigned long>(length, size_ - std::min(position_, size_));
        if (length > MprisEmbeddedArtwork::kMaxReadBytes ||
            total_ + length > MprisEmbeddedArtwork::kMaxTotalBytes) {
            refused_ = true;
            return {};
        }
        TagLib::ByteVector bytes(static_cast<unsigned int>(length), 0);
        size_t have = 0;
        while (have < length) {
            ssize_t n = pread(fd_, bytes.data() + have, length - have, position_ + long(have));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            have += size_t(n);
        }
        bytes.resize(static_cast<unsigned int>(have));
        // Position and total advance by the bytes really read, which are fewer than asked for if
        // the file shrank or a read failed.
        position_ += long(have);
        total_ += have;
        return bytes;
    }
    void writeBlock(const TagLib::ByteVector&) override {}
    void insert(const TagLib::ByteVector&, unsigned long, unsigned long) override {}
    void removeBlock(unsigned long, unsigned long) override {}
    bool readOnly() const override { return true; }
    bool isOpen() const override { return true; }
    // A target before the start is held at 0. One past the end is kept, and readBlock answers it
    // with no bytes. From the end, offset -128 in a file of 1000 bytes gives 872.
    void seek(long offset, Position from) override {
        const long origin = from == Beginning ? 0 : from == Current ? position_ : size_;
        position_ = std::max(0L, origin + offset);
    }
    long tell() const override { return position_; }
    long length() override { return size_; }
    void truncate(long) override {}

    // A read was refused for its size: the file asked for more than the bounds allow.
    bool wasRefused() const { return refused_; }

  private:
    int fd_;
    std::string path_;
    long size_;
    long position_ = 0;
    size_t total_ = 0;
    bool refused_ = false;
};

// Of the ID3v2 frames only the pictures are parsed; the rest stay unknown
// frames, read as bytes. Chapter and table-of-contents frames hold frames of
// their own, which TagLib parses by recursion to whatever depth a file claims.
class PictureFrameFactory final : public TagLib::ID3v2::FrameFactory {
    // The frame header type is protected in Frame, for the factory's overrides to name.
    struct FrameTypes : TagLib::ID3v2::Frame {
        using Header = TagLib::ID3v2::Frame::Header;
    };

  public:
    // One factory serves all files and must outlive them, since TagLib is handed a plain pointer.
    // It has no members of its own to change between calls.
    static PictureFrameFactory* instance() {
        static PictureFrameFactory factory;
        return &factory;
    }

  protected:
    // Answering false makes TagLib keep the frame as unknown. PIC is the three-letter ID3v2.2 name
    // of the picture frame, APIC the later one.
    bool updateFrame(FrameTypes::Header* header) const override {
        const TagLib::ByteVector id = header->frameID();
        return (id == "APIC" || id == "PIC") && FrameFactory::updateFrame(header);
    }
};

// The bytes 00 00 01 00 give 256. A count above 8 would push the first bytes out of the result.
uint64_t bigEndian(const unsigned char* bytes, size_t count) {
    uint64_t n = 0;
    for (size_t i = 0; i < count; ++i)
        n = n << 8 | bytes[i];
    return n;
}

// Bounded says that the walk ended within both limits, not that the file is well formed: a
// truncated or malformed atom ends it this way too.
enum class AtomWalk { Bounded, TooDeep, TooMany };

// Walks the atoms the way TagLib's MP4 reader does, with one position for the
// whole file: a container's children start after its header (and after the
// version and flags of a full meta atom, the entry count of stsd), and the
// walk ends at the first atom TagLib would refuse. Only the headers are read.
AtomWalk walkAtoms(int fd, uint64_t fileSize) {
    static constexpr std::array<const char*, 11> kContainers = {
        "moov", "udta", "mdia", "meta", "ilst", "stbl", "minf", "moof", "traf", "trak", "stsd"};
    static constexpr std::array<const char*, 5> kMetaChildren = {"hdlr", "ilst", "mhdr", "ctry", "lang"};
    auto named = [](const unsigned char* type, const auto& names) {
        return std::any_of(names.begin(), names.end(),
                           [&](const char* name) { return std::memcmp(type, name, 4) == 0; });
    };
    std::vector<uint64_t> ends; // of the containers the position is inside, innermost last
    uint64_t position = 0;
    for (size_t atoms = 0;; ++atoms) {
        // Several containers may end at one place: if moov and its last child udta both end at
        // 100, reaching 100 drops both. An atom is held to the file's size, not to its parent's,
        // so the innermost end decides when to climb out.
        while (!ends.empty() && position >= ends.back())
            ends.pop_back();
        if (ends.empty() && position + 8 > fileSize)
            return AtomWalk::Bounded;
        // Containers and plain atoms count alike, so at most kMaxAtoms headers are read however
        // small the atoms are.
        if (atoms == MprisEmbeddedArtwork::kMaxAtoms)
            return AtomWalk::TooMany;
        unsigned char header[16];
        if (pread(fd, header, 8, off_t(position)) != 8)
            return AtomWalk::Bounded;
        uint64_t length = bigEndian(header, 4);
        uint64_t body = position + 8;
        // Length 0 means the atom runs to the end of the file. Length 1 means the real length is
        // in the 8 bytes after the type, which moves the body to 16 bytes past the start.
        if (length == 0) {
            length = fileSize - position;
        } else if (length == 1) {
            if (pread(fd, header + 8, 8, off_t(body)) != 8)
                return AtomWalk::Bounded;
            length = bigEndian(header + 8, 8);
            body += 8;
        }
        // The minimum of 8 keeps the walk moving forward; a smaller length could hold it in place.
        // The upper bounds keep position + length within the file and free of overflow.
        if (length < 8 || length > uint64_t(LONG_MAX) || length > fileSize - position)
            return AtomWalk::Bounded;
        const unsigned char* type = header + 4;
        if (std::any_of(type, type + 4, [](unsigned char c) { return (c < ' ' || c > '~') && c != 0xa9; }))
            return AtomWalk::Bounded;
        if (!named(type, kContainers)) {
            position += length;
            continue;
        }
        if (std::memcmp(type, "meta", 4) == 0) {
            unsigned char next[8] = {};
            // A meta atom comes with or without 4 bytes of version and flags. If the body starts
            // at 108 and bytes 112 to 115 name a known child, the children start at 108, else at
            // 112. A failed peek counts as the long form.
            const bool full = pread(fd, next, 8, off_t(body)) != 8 || !named(next + 4, kMetaChildren);
            body += full ? 4 : 0;
        } else if (std::memcmp(type, "stsd", 4) == 0) {
            body += 8;
        }
        ends.push_back(position + length);
        if (ends.size() > MprisEmbeddedArtwork::kMaxAtomDepth)
            return AtomWalk::TooDeep;
        // Goes into the container instead of past it, so its children are the next atoms read.
        position = body;
    }
}

enum class Format { Unknown, Mpeg, Flac, OggVorbis, OggOpus, OggFlac, Mp4 };

// Needs at least 12 bytes. The buffer of 40 covers the longest test, 8 bytes at offset 28.
Format formatOf(int fd) {
    unsigned char head[40] = {};
    const ssize_t n = pread(fd, head, sizeof head, 0);
    if (n < 12)
        return Format::Unknown;
    // Compares within the bytes really read, so the zeroes filling a short file's buffer never
    // take part in a match.
    auto at = [&](size_t offset, const char* magic) {
        return size_t(n) >= offset + std::strlen(magic) &&
               std::memcmp(head + offset, magic, std::strlen(magic)) == 0;
    };
    // Without a leading tag, an MPEG stream starts with a frame sync of 11 set bits: 0xff 0xfb
    // passes, as 0xfb & 0xe0 is 0xe0.
    if (at(0, "ID3") || (head[0] == 0xff && (head[1] & 0xe0) == 0xe0))
        return Format::Mpeg;
    if (at(0, "fLaC"))
        return Format::Flac;
    if (at(4, "ftyp"))
        return Format::Mp4;
    // An Ogg stream's first page carries the codec's identification packet from byte 28.
    if (at(0, "OggS")) {
        if (at(28, "\x01vorbis"))
            return Format::OggVorbis;
        if (at(28, "OpusHead"))
            return Format::OggOpus;
        // The literal is split because F is a hex digit and would otherwise be read as part of the
        // \x7f escape.
        if (at(28, "\x7f"
                   "FLAC"))
            return Format::OggFlac;
    }
    return Format::Unknown;
}

// Keeps the front cover if there is one, else the first picture offered.
struct Choice {
    std::optional<TagLib::ByteVector> bytes;
    bool front = false;
    void offer(const TagLib::ByteVector& data, bool isFront) {
        // Offered a back cover, then two front covers, it ends with the first front cover: a front
        // replaces a non-front, and nothing replaces a front. Empty pictures are passed over, so
        // they cannot block a later one.
        if (data.isEmpty() || (bytes && (front || !isFront)))
            return;
        // TagLib's byte vectors share their data by reference count, so the picture outlives the
        // file object it came from.
        bytes = data;
        front = isFront;
    }
};

void fromId3v2(TagLib::ID3v2::Tag* tag, Choice& choice) {
    if (!tag)
        return;
    for (TagLib::ID3v2::Frame* frame : tag->frameList("APIC")) {
        // The cast skips a frame that carries the picture id but was not parsed as a picture.
        if (auto* picture = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame))
            choice.offer(picture->picture(),
                         picture->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover);
    }
}

void fromFlacPictures(const TagLib::List<TagLib::FLAC::Picture*>& pictures, Choice& choice) {
    for (TagLib::FLAC::Picture* picture : pictures)
        choice.offer(picture->data(), picture->type() == TagLib::FLAC::Picture::FrontCover);
}

void fromXiph(TagLib::Ogg::XiphComment* comment, Choice& choice) {
    if (comment)
        fromFlacPictures(comment->pictureList(), choice);
}

// OggFile must be constructible from a stream and a flag for audio properties, and its tag() must
// give a Xiph comment; the three Ogg formats differ in nothing else here.
template <class OggFile> void fromOgg(TagLib::IOStream& stream, Choice& choice) {
    OggFile file(&stream, false);
    if (file.isValid())
        fromXiph(file.tag(), choice);
}

// The file objects live inside their cases and use the stream without owning it, so it must
// outlast this call. A file TagLib finds invalid leaves the choice empty.
Choice pictureIn(Format format, TagLib::IOStream& stream) {
    Choice choice;
    // Audio properties are not read: only the tags are wanted.
    switch (format) {
    case Format::Mpeg: {
        TagLib::MPEG::File file(&stream, PictureFrameFactory::instance(), false);
        if (file.isValid())
            fromId3v2(file.ID3v2Tag(), choice);
        break;
    }
    case Format::Flac: {
        TagLib::FLAC::File file(&stream, PictureFrameFactory::instance(), false);
        if (file.isValid()) {
            // Picture blocks are offered before the comment's pictures, so they win a tie, but a
            // front cover in the comment still replaces a block of another kind.
            fromFlacPictures(file.pictureList(), choice);
            fromXiph(file.xiphComment(), choice);
        }
        break;
    }
    case Format::OggVorbis:
        fromOgg<TagLib::Ogg::Vorbis::File>(stream, choice);
        break;
    case Format::OggOpus:
        fromOgg<TagLib::Ogg::Opus::File>(stream, choice);
        break;
    case Format::OggFlac:
        fromOgg<TagLib::Ogg::FLAC::File>(stream, choice);
        break;
    case Format::Mp4: {
        TagLib::MP4::File file(&stream, false);
        if (file.isValid() && file.tag() && file.tag()->contains("covr")) {
            // MP4 covers carry no picture type, so none is offered as front and the first that is
            // not empty stays.
            for (const TagLib::MP4::CoverArt& art : file.tag()->item("covr").toCoverArtList())
                choice.offer(art.data(), false);
        }
        break;
    }
    case Format::Unknown:
        break;
    }
    return choice;
}

} // namespace

std::optional<base::Data> MprisEmbeddedArtwork::read(const std::string& path) {
    size_t size = 0;
    const int fd = MprisArtwork::openRegularFile(path, "song file", size);
    if (fd < 0)
        return std::nullopt;
    std::optional<base::Data> bytes;
    Format format = formatOf(fd);
    if (format == Format::Mp4) {
        const AtomWalk walk = walkAtoms(fd, size);
        if (walk != AtomWalk::Bounded) {
            base::log("MPRIS: the atoms of " + path + " nest deeper than " + std::to_string(kMaxAtomDepth) +
                      " or number more than " + std::to_string(kMaxAtoms) + "; not read");
            // Skips the TagLib step below while still reaching the close at the end.
            format = Format::Unknown;
        }
    }
    if (format != Format::Unknown) {
        BoundedReadStream stream(fd, path, size);
        Choice choice = pictureIn(format, stream);
        // A refusal does not discard the choice: a picture found before it, or in spite of it, is
        // still used.
        if (stream.wasRefused())
            base::log("MPRIS: the tags of " + path + " ask to read more than " +
                      std::to_string(kMaxReadBytes / (1024 * 1024)) + " MB at once or " +
                      std::to_string(kMaxTotalBytes / (1024 * 1024)) + " MB in all; read no further");
        // Tested before the copy, since the read limits let through a picture up to four times the
        // artwork limit.
        if (choice.bytes && choice.bytes->size() > MprisArtwork::kMaxBytes)
            base::log("MPRIS: the picture in " + path + " is larger than " +
                      std::to_string(MprisArtwork::kMaxBytes / (1024 * 1024)) + " MB, ignored");
        else if (choice.bytes)
            bytes = base::Data(choice.bytes->begin(), choice.bytes->end());
    }
    close(fd);
    return bytes;
}
