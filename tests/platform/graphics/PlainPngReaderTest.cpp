/*
 * Checks PlainPngReader and ImageDecoder against libpng on PNGs built in memory, either by the
 * fixtures or chunk by chunk with the helpers here. Splicing in an ancillary chunk with a wrong
 * CRC makes the fast reader decline a file without changing its picture, so one image can be
 * decoded by both routes and compared. Other cases damage a file early or late and pin down
 * whether opening, reading rows or decoding has to fail. The last two tests measure memory through
 * the replaced global operator new, which serves the whole test program: they zero the maximum,
 * switch tracking on just around one decode, and switch it off before asserting.
 */
#include "platform/graphics/PlainPngReader.h"
#include "ImageFixtures.h"
#include "platform/base/SystemLog.h"
#include "platform/graphics/ImageDecoder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <cstdlib>
#include <initializer_list>
#include <new>
#include <string>

using namespace gfx;

namespace {

// Noise, so that every filter's predictor takes all its branches.
std::vector<uint8_t> noise(size_t n, uint32_t seed) {
    // The same seed gives the same bytes, so a failure can be repeated.
    std::vector<uint8_t> out(n);
    for (auto& byte : out) {
        seed = seed * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of a generator modulo 2^32 repeat after very
        // short periods.
        byte = uint8_t(seed >> 24);
    }
    return out;
}

// Every row as straight RGBA, as libpng hands them over (alpha 255 without an alpha channel).
std::vector<uint8_t> readAllRows(PlainPngReader& reader) {
    // 3 for opaque rows and 4 for rows with alpha; it is both the step between pixels and the test
    // for whether an alpha byte exists.
    const size_t channels = bytesPerPixel(reader.layout());
    std::vector<uint8_t> rows;
    for (uint32_t y = 0; y < reader.height(); ++y) {
        const uint8_t* row = reader.readRow();
        // EXPECT with an early return, because ASSERT cannot be used in a function that returns a
        // value. The rows read so far come back short, so the caller's comparison fails as well.
        EXPECT_NE(row, nullptr) << "row " << y;
        if (!row)
            return rows;
        for (uint32_t x = 0; x < reader.width(); ++x) {
            rows.insert(rows.end(), row + x * channels, row + x * channels + 3);
            rows.push_back(channels == 4 ? row[x * channels + 3] : 255);
        }
    }
    return rows;
}

// Whether the fast reader takes the file and reads every row of it.
bool readsWhole(std::span<const uint8_t> png) {
    // A file can open and still fail at a later row, so callers that expect a failure at either
    // stage use this rather than open alone.
    std::optional<PlainPngReader> reader = PlainPngReader::open(png);
    if (!reader)
        return false;
    for (uint32_t y = 0; y < reader->height(); ++y)
        if (!reader->readRow())
            return false;
    return !reader->readRow(); // and no row more
}

// The largest single allocation made while `tracking` is on.
std::atomic<bool> tracking{false};
// Atomic because operator new may run on any thread. It only ever grows while tracking is on, so a
// measurement has to store 0 here first.
std::atomic<size_t> largestAllocation{0};

} // namespace

// The replacements below pair malloc with free themselves; GCC cannot see that and takes every
// delete of what they return for a mismatch.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
// Sees what C++ code allocates with plain new, including vectors; memory a C library takes
// straight from malloc does not pass through here.
void* operator new(size_t n) {
    if (tracking.load(std::memory_order_relaxed)) {
        size_t seen = largestAllocation.load(std::memory_order_relaxed);
        // When another thread changes the maximum first, or the weak exchange fails spuriously,
        // `seen` is reloaded and n compared again. The loop ends once n is stored or something at
        // least as large is already there.
        while (n > seen && !largestAllocation.compare_exchange_weak(seen, n)) {
        }
    }
    // malloc(0) may return null, which would look like exhaustion, while new must return a real
    // pointer even for size 0; hence at least one byte.
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
// Forwards to the single-object form, so arrays are measured too.
void* operator new[](size_t n) {
    return operator new(n);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
// Compilers may call the sized forms instead of the plain ones, so these must also end in free to
// match the malloc above; free needs no size.
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
    std::free(p);
}

namespace {

// PNG stores its integers most significant byte first: 4097 becomes 00 00 10 01.
void putBigEndian(std::vector<uint8_t>& out, uint32_t v) {
    out.insert(out.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
}

// Builds length, type, data and CRC, 12 bytes more than the data. `type` must point to at least
// four characters. With `crcRight` false the CRC is inverted, so it differs from the right one in
// all 32 bits.
std::vector<uint8_t> chunk(const char* type, const std::vector<uint8_t>& data, bool crcRight = true) {
    std::vector<uint8_t> out;
    putBigEndian(out, uint32_t(data.size()));
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    // The CRC covers type and data but not the length field, so it starts 4 bytes in.
    uint32_t crc = uint32_t(crc32(0, out.data() + 4, uInt(4 + data.size())));
    putBigEndian(out, crcRight ? crc : ~crc);
    return out;
}

std::vector<uint8_t> header(uint32_t width, uint32_t height, uint8_t colorType) {
    std::vector<uint8_t> data;
    putBigEndian(data, width);
    putBigEndian(data, height);
    // Bit depth 8, then the colour type, then compression, filter method and interlacing all 0.
    // The interlaced test writes its own IHDR because this one fixes the last byte at 0.
    data.insert(data.end(), {8, colorType, 0, 0, 0});
    return chunk("IHDR", data);
}

std::vector<uint8_t> deflated(const std::vector<uint8_t>& raw) {
    // `length` goes in as the buffer's capacity, a worst-case bound, and comes back as the bytes
    // written; without the resize below, leftover zeros would follow the stream.
    uLongf length = compressBound(uLong(raw.size()));
    std::vector<uint8_t> out(length);
    EXPECT_EQ(compress2(out.data(), &length, raw.data(), uLong(raw.size()), 1), Z_OK);
    out.resize(length);
    return out;
}

std::vector<uint8_t> file(std::initializer_list<std::vector<uint8_t>> chunks) {
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (const auto& c : chunks)
        out.insert(out.end(), c.begin(), c.end());
    return out;
}

// `png` with a chunk spliced in after IHDR (which always ends at byte 33).
std::vector<uint8_t> withChunkAfterHeader(std::vector<uint8_t> png, const std::vector<uint8_t>& extra) {
    // 33 is the 8-byte signature plus 25 for IHDR: length 4, type 4, data 13, CRC 4. Chunks carry
    // their own CRCs, so the others stay valid.
    png.insert(png.begin() + 33, extra.begin(), extra.end());
    return png;
}

// A null on either side counts as a failure, so refusals have to be checked separately. The
// ASSERTs leave only this helper; the calling test carries on.
void expectSameImage(const ImageRef& got, const ImageRef& want, const std::string& what) {
    ASSERT_NE(got, nullptr) << what;
    ASSERT_NE(want, nullptr) << what;
    EXPECT_EQ(got->pixelWidth(), want->pixelWidth()) << what;
    EXPECT_EQ(got->pixelHeight(), want->pixelHeight()) << what;
    EXPECT_TRUE(got->pixels() == want->pixels()) << what;
}

} // namespace

TEST(GraphicsPlainPngReader, RowsAndDecodedImagesMatchLibpngForEveryFilter) {
    // Filter -1 lets libpng pick per row, which mixes all five in one file.
    const char* filterNames[] = {"libpng's choice", "None", "Sub", "Up", "Average", "Paeth"};
    // Advances with each file, so no two of the 48 combinations are built from the same noise.
    uint32_t seed = 1;
    for (int colorType : {2, 6}) {
        const int channels = colorType == 2 ? 3 : 4;
        for (int filter = -1; filter <= 4; ++filter) {
            // Width 1 leaves no left neighbour for Sub, Average and Paeth to predict from; the odd
            // widths leave remainders for loops that take several pixels at once.
            for (int width : {1, 5, 13, 33}) {
                const int height = 7;
                // Small IDAT chunks for some, so the stream arrives in many pieces.
                const size_t idatBytes = width == 13 ? 64 : 0;
                std::vector<uint8_t> png =
                    fixtures::png(width, height, noise(size_t(width) * height * channels, seed++),
                                  {.colorType = colorType, .filter = filter, .idatBytes = idatBytes});
                const std::string what = std::string(colorType == 2 ? "RGB" : "RGBA") + ", " +
                                         filterNames[filter + 1] + ", width " + std::to_string(width);

                std::optional<PlainPngReader> reader = PlainPngReader::open(png);
                ASSERT_TRUE(reader) << what;
                EXPECT_EQ(reader->width(), uint32_t(width)) << what;
                EXPECT_EQ(reader->opaque(), colorType == 2) << what;
                EXPECT_EQ(readAllRows(*reader), fixtures::libpngRgbaRows(png)) << what;

                // A broken ancillary CRC sends the same picture through libpng instead.
                std::vector<uint8_t> viaLibpng =
                    withChunkAfterHeader(png, chunk("tEXt", {'a', 0, 'b'}, false));
                // Without this the comparison below could pit the fast reader against itself and
                // prove nothing.
                ASSERT_FALSE(PlainPngReader::open(viaLibpng)) << what;
                for (Size atLeast : {Size{}, Size{2, 2}, Size{3, 3}})
                    expectSameImage(ImageDecoder::decode(png, atLeast),
                                    ImageDecoder::decode(viaLibpng, atLeast),
                                    what + " at least " + std::to_string(int(atLeast.width)));
            }
        }
    }
}

TEST(GraphicsPlainPngReader, DeclinesWhatItDoesNotHandleAndLibpngAnswers) {
    const uint32_t w = 7, h = 3;
    const std::vector<uint8_t> pixels = noise(w * h * 3, 99);
    std::vector<uint8_t> raw; // filter byte None before every row
    // A row is 1 + 7 × 3 = 22 bytes, 66 for the image; the offsets used to damage it below rely on
    // this.
    for (uint32_t y = 0; y < h; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), pixels.begin() + y * w * 3, pixels.begin() + (y + 1) * w * 3);
    }
    const std::vector<uint8_t> ihdr = header(w, h, 2), data = deflated(raw), iend = chunk("IEND", {});
    const std::vector<uint8_t> plain = file({ihdr, chunk("IDAT", data), iend});
    // Establishes that the undamaged file is accepted, so a case that is declined below is
    // declined for its own change.
    ASSERT_TRUE(readsWhole(plain));
    const ImageRef want = ImageDecoder::decode(plain);

    std::vector<uint8_t> badFilter = raw;
    // Offset 2 × 22 = 44 is the filter byte of the third and last row; PNG defines only 0 to 4.
    badFilter[2 * (1 + w * 3)] = 5;
    std::vector<uint8_t> extra = raw;
    extra.insert(extra.end(), 40, 0);
    // Cuts the compressed stream, but chunk() gives the piece a correct CRC, so only inflating can
    // show that data is missing.
    std::vector<uint8_t> half(data.begin(), data.begin() + data.size() / 2);
    std::vector<uint8_t> first(data.begin(), data.begin() + 4), rest(data.begin() + 4, data.end());
    std::vector<uint8_t> trailing = plain;
    trailing.insert(trailing.end(), {0, 0, 0, 0});
    // An IEND chunk has no data and is exactly 12 bytes long.
    std::vector<uint8_t> noEnd(plain.begin(), plain.end() - 12);
    // Writing v twice makes the 16-bit sample v × 257, which comes back as exactly v in 8 bits
    // whether it is scaled or its low byte dropped, so the picture equals `plain`.
    std::vector<uint8_t> sixteen;
    for (uint8_t v : pixels)
        sixteen.insert(sixteen.end(), {v, v});

    // The transparent colour case matches `plain` only as long as the noise holds no pixel (1, 2,
    // 3); keep that in mind when changing the seed or size.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool decodes; // by libpng, to the same picture as `plain`; otherwise refused with one log line
    } cases[] = {
        {"ancillary chunk with a wrong CRC",
         file({ihdr, chunk("gAMA", {0, 1, 0x86, 0xA0}, false), chunk("IDAT", data), iend}), true},
        {"transparent colour", file({ihdr, chunk("tRNS", {0, 1, 0, 2, 0, 3}), chunk("IDAT", data), iend}),
         true},
        {"suggested palette", file({ihdr, chunk("PLTE", {1, 2, 3}), chunk("IDAT", data), iend}), true},
        {"interlaced", fixtures::png(int(w), int(h), pixels, {.colorType = 2, .interlaced = true}), true},
        {"16 bits a sample", fixtures::png(int(w), int(h), sixteen, {.colorType = 2, .bitDepth = 16}), true},
        {"more data than the rows", file({ihdr, chunk("IDAT", deflated(extra)), iend}), true},
        {"no IEND", noEnd, true},
        {"bytes after IEND", trailing, true},
        {"bad filter byte", file({ihdr, chunk("IDAT", deflated(badFilter)), iend}), false},
        {"truncated IDAT", file({ihdr, chunk("IDAT", half), iend}), false},
        {"IDAT with a wrong CRC", file({ihdr, chunk("IDAT", data, false), iend}), false},
        {"IDAT chunks apart",
         file(
             {ihdr, chunk("IDAT", first), chunk("tIME", {7, 230, 1, 1, 0, 0, 0}), chunk("IDAT", rest), iend}),
         false},
        {"unknown critical chunk", file({ihdr, chunk("CRIT", {1}), chunk("IDAT", data), iend}), false},
        {"wider than libpng allows",
         file({header(PlainPngReader::kMaxSide + 1, 1, 2),
               chunk("IDAT", deflated(std::vector<uint8_t>(1 + 3 * (PlainPngReader::kMaxSide + 1)))), iend}),
         false},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(readsWhole(c.bytes)) << c.name;
        // Emptied for each case, so the count below belongs to this decode alone.
        base::SystemLog::shared().clear();
        ImageRef image = ImageDecoder::decode(c.bytes);
        auto lines = base::SystemLog::shared().lines();
        if (c.decodes) {
            expectSameImage(image, want, c.name);
            EXPECT_TRUE(lines.empty()) << c.name;
        } else {
            EXPECT_EQ(image, nullptr) << c.name;
            // ASSERT rather than EXPECT, since lines[0] is read next and must exist.
            ASSERT_EQ(lines.size(), 1u) << c.name;
            EXPECT_NE(lines[0].find("refused PNG"), std::string::npos) << c.name << ": " << lines[0];
        }
    }
}

TEST(GraphicsPlainPngReader, StreamedRowsMatchLibpngAndWhatGoesWrongLateIsLibpngs) {
    // Past the whole-inflate size the rows stream; every filter (libpng's choice per row) and
    // many small IDAT chunks, for both kinds of pixel.
    for (int colorType : {2, 6}) {
        const int channels = colorType == 2 ? 3 : 4, width = 1031, height = 1400;
        // RGB gives 1400 × 3094 = 4,331,600 bytes and RGBA 5,775,000. If the threshold is raised
        // past these, the test stops here instead of quietly no longer covering streaming.
        ASSERT_GT(size_t(height) * (1 + width * channels), PlainPngReader::kWholeInflateBytes);
        std::vector<uint8_t> pixels = noise(size_t(width) * height * channels, 7);
        // Smooth halves too, where libpng picks the other filters.
        for (size_t i = pixels.size() / 2; i < pixels.size(); ++i)
            pixels[i] = uint8_t(i / 97);
        const std::vector<uint8_t> png =
            fixtures::png(width, height, pixels, {.colorType = colorType, .idatBytes = 5000});
        std::optional<PlainPngReader> reader = PlainPngReader::open(png);
        ASSERT_TRUE(reader) << colorType;
        EXPECT_EQ(readAllRows(*reader), fixtures::libpngRgbaRows(png)) << colorType;
    }

    // Rows of 4501 bytes make 4,501,000 in all, more than the RGB image above, so these files are
    // past the threshold too.
    const uint32_t w = 1500, h = 1000;
    std::vector<uint8_t> raw;
    for (uint32_t y = 0; y < h; ++y) {
        // Cycles through the five filters. The bytes after it are not really filtered, but any
        // values are valid input to undo a filter, and only agreement with libpng matters.
        raw.push_back(uint8_t(y % 5));
        for (uint32_t x = 0; x < w * 3; ++x)
            raw.push_back(uint8_t(x * 7 + y));
    }
    const std::vector<uint8_t> ihdr = header(w, h, 2), iend = chunk("IEND", {}), data = deflated(raw);
    std::vector<uint8_t> badFilter = raw, extra = raw;
    // Offset 999 × 4501 is the last row's filter byte, reached after 999 good rows have been
    // handed out.
    badFilter[size_t(h - 1) * (1 + w * 3)] = 9;
    extra.insert(extra.end(), 100, 0);
    std::vector<uint8_t> wrongCheck = data, wrongHeader = data;
    // The stream ends with its Adler-32, so all the pixels inflate correctly and only the final
    // check differs.
    wrongCheck.back() ^= 1;
    // The header's two bytes, read as one big-endian number, must be a multiple of 31; changing it
    // by one breaks that.
    wrongHeader[1] ^= 1; // the zlib header's check bits
    // The checksum after the deflate data, half of it in a chunk of its own, is read whole.
    ASSERT_TRUE(readsWhole(file({ihdr, chunk("IDAT", std::vector<uint8_t>(data.begin(), data.end() - 2)),
                                 chunk("IDAT", std::vector<uint8_t>(data.end() - 2, data.end())), iend})));
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"truncated",
         file({ihdr, chunk("IDAT", std::vector<uint8_t>(data.begin(), data.end() - data.size() / 3)), iend})},
        {"bad filter byte in the last row", file({ihdr, chunk("IDAT", deflated(badFilter)), iend})},
        {"more data than the rows", file({ihdr, chunk("IDAT", deflated(extra)), iend})},
        {"wrong Adler-32", file({ihdr, chunk("IDAT", wrongCheck), iend})},
        {"wrong zlib header", file({ihdr, chunk("IDAT", wrongHeader), iend})},
    };
    // The pixel data's CRCs are checked while the first rows inflate, and a wrong one still
    // declines the file at once, in the first chunk or the last.
    const size_t part = data.size() / 3;
    const std::vector<uint8_t> head(data.begin(), data.begin() + long(part)),
        tail(data.begin() + long(part), data.end());
    EXPECT_FALSE(PlainPngReader::open(file({ihdr, chunk("IDAT", head, false), chunk("IDAT", tail), iend})));
    EXPECT_FALSE(PlainPngReader::open(file({ihdr, chunk("IDAT", head), chunk("IDAT", tail, false), iend})));
    // The same split with right CRCs opens, so the two refusals above come from the CRCs and not
    // from dividing the data.
    ASSERT_TRUE(PlainPngReader::open(file({ihdr, chunk("IDAT", head), chunk("IDAT", tail), iend})));
    for (const Case& c : cases) {
        ASSERT_TRUE(PlainPngReader::open(c.bytes)) << c.name << ": only inflating shows it";
        EXPECT_FALSE(readsWhole(c.bytes)) << c.name;
        // The decoder then answers exactly as libpng does, picture or refusal.
        const std::vector<uint8_t> viaLibpng =
            withChunkAfterHeader(c.bytes, chunk("tEXt", {'a', 0, 'b'}, false));
        const ImageRef got = ImageDecoder::decode(c.bytes, {100, 100}),
                       want = ImageDecoder::decode(viaLibpng, {100, 100});
        // The expected outcome is not written into the cases: whatever libpng does with the
        // damaged file is taken as the answer.
        if (want)
            expectSameImage(got, want, c.name);
        else
            EXPECT_EQ(got, nullptr) << c.name;
    }
}

TEST(GraphicsPlainPngReader, StreamsRowsWithoutHoldingTheImage) {
    // 64 MB of RGBA rows (1 + 16380 bytes each), reduced to 64 px while they stream in.
    const uint32_t width = 4095, height = 4097;
    std::vector<uint8_t> raw(size_t(height) * (1 + width * 4), 0);
    // The buffer is otherwise zero, so all rows use filter None and the rest of the image is
    // transparent. Offset 4 skips the filter byte and pixel 0's three colours.
    for (size_t y = 0; y < height; ++y)
        raw[y * (1 + width * 4) + 4] = 200; // alpha of pixel 0
    const std::vector<uint8_t> png =
        file({header(width, height, 6), chunk("IDAT", deflated(raw)), chunk("IEND", {})});
    raw = {};
    // Done before tracking starts: it proves the fast reader takes this file, and its own
    // allocations stay out of the measurement.
    ASSERT_TRUE(readsWhole(png));

    largestAllocation = 0;
    tracking = true;
    ImageRef image = ImageDecoder::decode(png, {64, 64});
    // Switched off before the assertions, whose own allocations would otherwise count.
    tracking = false;
    ASSERT_NE(image, nullptr);
    // Blocks of 63 × 63 pixels are averaged: 4095 / 64 rounds down to 63, and 4095 / 63 = 65.
    // Pixel 0 then gets 63 × 200 / 3969, about 3.17, hence the 3 below.
    EXPECT_EQ(image->pixelWidth(), 65);
    // Pixel 0's alpha averaged with 62 transparent neighbours in each of 63 rows.
    EXPECT_EQ(image->pixelAt(0, 0)[3], 3);
    EXPECT_LT(largestAllocation.load(), 2 * PlainPngReader::kBlockBytes) << "nothing the size of the image";
}

TEST(GraphicsPlainPngReader, InterlacedFilesTooLargeToHoldWholeAreRefusedBeforeAnythingIsMade) {
    // libpng must hold an interlaced image whole: 4097 × 4096 RGBA is past the 64 MB it may take.
    std::vector<uint8_t> ihdr;
    // 4097 × 4096 × 4 is 67,125,248 bytes, 16,384 over 64 MB, so the size is just one column too
    // wide.
    putBigEndian(ihdr, 4097);
    putBigEndian(ihdr, 4096);
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 1});
    // The data holds far fewer bytes than the image needs. The log line checked below must name
    // the interlaced size, so the refusal has to come from the header and not from the short data.
    const std::vector<uint8_t> png = file(
        {chunk("IHDR", ihdr), chunk("IDAT", deflated(std::vector<uint8_t>(4096, 0))), chunk("IEND", {})});
    base::SystemLog::shared().clear();
    largestAllocation = 0;
    tracking = true;
    const ImageRef image = ImageDecoder::decode(png, {64, 64});
    tracking = false;
    EXPECT_EQ(image, nullptr);
    const auto lines = base::SystemLog::shared().lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("interlaced 4097 x 4096"), std::string::npos) << lines[0];
    // 1 MB is far below the image's 64 MB, so a buffer for the whole picture made through new
    // would show up here.
    EXPECT_LT(largestAllocation.load(), size_t(1) << 20);
}
