/*
 * Finds the format from the file's first bytes, lets the matching TagLib class parse the tags, and
 * copies the chosen picture out. The descriptor from openRegularFile serves both steps: formatOf
 * looks at the start, then BoundedReadStream feeds TagLib from it. Helpers for each tag kind offer
 * their pictures to one Choice, which settles which is kept. The size of the winner is checked
 * last, and the descriptor is closed once parsing is over.
 */
#include "platform/mediaremote/MprisEmbeddedArtwork.h"

#include "platform/base/SystemLog.h"
#include "platform/mediaremote/MprisArtwork.h"

#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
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
#include <cerrno>
#include <cstring>
#include <memory>

#include <unistd.h>

namespace {

// TagLib's view of the open file: reads with pread, no single one above
// kMaxReadBytes and none once kMaxTotalBytes have been handed out; writing is
// refused. A refused read answers no bytes, which TagLib takes as a broken tag.
class BoundedReadStream final : public TagLib::IOStream {
  public:
    // Borrows the descriptor: it must stay open while the stream is in use, and the stream does
    // not close it.
    BoundedReadStream(int fd, std::string path, size_t size)
        : fd_(fd), path_(std::move(path)), size_(long(size)) {}

    TagLib::FileName name() const override { return path_.c_str(); }
    TagLib::ByteVector readBlock(unsigned long length) override {
        // Cut the request to what is left before testing the bounds, so a generous request near
        // the end is not refused. With size 1000 and position 900, a request for 1024 becomes 100;
        // a position past the end gives 0.
        length = std::min<unsigned long>(length, size_ - std::min(position_, size_));
        if (length > MprisEmbeddedArtwork::kMaxReadBytes ||
            total_ + length > MprisEmbeddedArtwork::kMaxTotalBytes) {
            // Stays set for the life of the stream, though a later, smaller read is still answered
            // if it fits the total.
            refused_ = true;
            return {};
        }
        TagLib::ByteVector bytes(static_cast<unsigned int>(length), 0);
        size_t have = 0;
        // pread may return less than asked, so go on until the block is full. An interrupted call
        // is repeated; end of file or an error ends the loop with what has arrived.
        while (have < length) {
            ssize_t n = pread(fd_, bytes.data() + have, length - have, position_ + long(have));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            have += size_t(n);
        }
        // Without this, a short read would hand TagLib trailing zeros as if they came from the
        // file.
        bytes.resize(static_cast<unsigned int>(have));
        position_ += long(have);
        total_ += have;
        return bytes;
    }
    void writeBlock(const TagLib::ByteVector&) override {}
    void insert(const TagLib::ByteVector&, unsigned long, unsigned long) override {}
    void removeBlock(unsigned long, unsigned long) override {}
    bool readOnly() const override { return true; }
    bool isOpen() const override { return true; }
    void seek(long offset, Position from) override {
        // Offsets from the end are negative: -128 in a file of 1000 bytes gives 872. A result
        // below zero becomes 0, while one past the end is kept and makes readBlock return nothing.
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

enum class Format { Unknown, Mpeg, Flac, OggVorbis, OggOpus, OggFlac, Mp4 };

// Reads at offset 0 with pread, so the descriptor's own offset does not move. The furthest
// comparison ends at byte 36, within the 40 read.
Format formatOf(int fd) {
    unsigned char head[40] = {};
    const ssize_t n = pread(fd, head, sizeof head, 0);
    if (n < 12)
        return Format::Unknown;
    // Compares only bytes that were really read, so a short file cannot match on the zero filling.
    auto at = [&](size_t offset, const char* magic) {
        return size_t(n) >= offset + std::strlen(magic) &&
               std::memcmp(head + offset, magic, std::strlen(magic)) == 0;
    };
    // An MPEG frame without a tag in front starts with eleven set bits: for 0xff 0xfb, 0xfb & 0xe0
    // is 0xe0.
    if (at(0, "ID3") || (head[0] == 0xff && (head[1] & 0xe0) == 0xe0))
        return Format::Mpeg;
    if (at(0, "fLaC"))
        return Format::Flac;
    // An MP4 file starts with a box whose four-byte size comes before its type, hence offset 4.
    if (at(4, "ftyp"))
        return Format::Mp4;
    // An Ogg stream's first page carries the codec's identification packet from byte 28.
    if (at(0, "OggS")) {
        if (at(28, "\x01vorbis"))
            return Format::OggVorbis;
        if (at(28, "OpusHead"))
            return Format::OggOpus;
        // The literal is split because F is a hex digit and would otherwise be taken into the \x7f
        // escape.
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
        // A held picture gives way only to a front cover, and only if it is not one itself.
        // Offered back, front, front, the second is kept. Empty pictures do not count as the
        // first.
        if (data.isEmpty() || (bytes && (front || !isFront)))
            return;
        bytes = data;
        front = isFront;
    }
};

void fromId3v2(TagLib::ID3v2::Tag* tag, Choice& choice) {
    if (!tag)
        return;
    for (TagLib::ID3v2::Frame* frame : tag->frameList("APIC")) {
        // A frame listed under this id but held in another class has no picture to ask for and is
        // passed over.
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

// The tag belongs to the file object, so its pictures are offered before that object goes out of
// scope.
template <class OggFile> void fromOgg(TagLib::IOStream& stream, Choice& choice) {
    OggFile file(&stream, false);
    if (file.isValid())
        fromXiph(file.tag(), choice);
}

// The TagLib file objects die at the end of their case. The Choice outlives them because its
// ByteVector shares ownership of the data.
Choice pictureIn(Format format, TagLib::IOStream& stream) {
    Choice choice;
    // Audio properties are not read: only the tags are wanted.
    switch (format) {
    case Format::Mpeg: {
        TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
        if (file.isValid())
            fromId3v2(file.ID3v2Tag(), choice);
        break;
    }
    case Format::Flac: {
        TagLib::FLAC::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
        if (file.isValid()) {
            // Picture blocks go first, so without a front cover in either place a block wins over
            // a comment.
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
            // These items do not say which picture is the front cover, so the first one with data
            // is kept.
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
    const Format format = formatOf(fd);
    if (format != Format::Unknown) {
        BoundedReadStream stream(fd, path, size);
        Choice choice = pictureIn(format, stream);
        // A refusal is logged but does not discard a picture that was found all the same.
        if (stream.wasRefused())
            base::log("MPRIS: the tags of " + path + " ask to read more than " +
                      std::to_string(kMaxReadBytes / (1024 * 1024)) + " MB at once or " +
                      std::to_string(kMaxTotalBytes / (1024 * 1024)) + " MB in all; read no further");
        // The read bounds are wider than the picture limit: a 10 MB cover passes the stream and is
        // dropped here.
        if (choice.bytes && choice.bytes->size() > MprisArtwork::kMaxBytes)
            base::log("MPRIS: the picture in " + path + " is larger than " +
                      std::to_string(MprisArtwork::kMaxBytes / (1024 * 1024)) + " MB, ignored");
        else if (choice.bytes)
            bytes = base::Data(choice.bytes->begin(), choice.bytes->end());
    }
    close(fd);
    return bytes;
}
