/*
 * Encoded pictures made in memory are decoded, or encoded and read back, and the pixels compared
 * with values worked out by hand or by a second formula. The broken inputs start from valid
 * fixtures whose bytes are then patched, so that a refusal can be tied to the one thing that was
 * changed. Refusals are judged through the shared system log, which is cleared before each case.
 * The encoder is checked twice, by this decoder and by libpng, so an error common to encoder and
 * decoder does not cancel out. Pixels are premultiplied RGBA in memory but straight alpha in a
 * PNG, and many of the expected numbers come from that conversion.
 */
#include "platform/graphics/ImageDecoder.h"
#include "ImageFixtures.h"
#include "platform/base/SystemLog.h"
#include "platform/graphics/PngEncoder.h"

#include <gtest/gtest.h>

using namespace gfx;

namespace {

using Pixel = std::array<uint8_t, 4>;

// The tolerance is inclusive and applies to each channel by itself, alpha too. A miss is recorded
// but does not end the test.
void expectPixelNear(Pixel got, Pixel want, int tolerance) {
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(got[i], want[i], tolerance) << "channel " << i;
}

// The CRC-32 that PNG chunks carry, one bit at a time from the low end. `0u - (c & 1)` is all ones
// when the low bit is set and zero otherwise, so the polynomial is mixed in without a branch. For
// no bytes the result is 0.
uint32_t crc32(const uint8_t* p, size_t n) {
    uint32_t c = 0xFFFFFFFF;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

// PNG stores its integers with the high byte first: 10000 is 0x2710 and becomes 00 00 27 10.
void putBigEndian(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24), p[1] = uint8_t(v >> 16), p[2] = uint8_t(v >> 8), p[3] = uint8_t(v);
}

// A valid PNG whose header claims another size (IHDR's CRC fixed up).
std::vector<uint8_t> pngClaiming(uint32_t width, uint32_t height) {
    // The pixel data stays that of a single pixel; only the header is changed.
    std::vector<uint8_t> bytes = fixtures::png(1, 1, {1, 2, 3, 4});
    // Signature (8), IHDR length (4), "IHDR" (4), then width and height.
    putBigEndian(&bytes[16], width);
    putBigEndian(&bytes[20], height);
    // A PNG checksum covers the chunk's type and data but not its length: 4 + 13 = 17 bytes from
    // offset 12, with the result stored at 29. It has to follow both size writes, or the decoder
    // could refuse the file for its checksum and the size would go untested.
    putBigEndian(&bytes[29], crc32(&bytes[12], 17));
    return bytes;
}

// A valid JPEG whose frame header (baseline or progressive) claims another size.
std::vector<uint8_t> jpegClaiming(uint16_t width, uint16_t height,
                                  std::vector<uint8_t> bytes = fixtures::solidJpeg(8, 8, 10, 20, 30)) {
    // Starts past the two-byte start marker, and the bound keeps `i + 8` inside the vector. After
    // the marker come a two-byte length and one byte of precision, so the height is at 5 and the
    // width, which JPEG puts second, at 7.
    for (size_t i = 2; i + 9 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && (bytes[i + 1] == 0xC0 || bytes[i + 1] == 0xC2)) {
            bytes[i + 5] = uint8_t(height >> 8), bytes[i + 6] = uint8_t(height);
            bytes[i + 7] = uint8_t(width >> 8), bytes[i + 8] = uint8_t(width);
            return bytes;
        }
    }
    // A fatal assertion cannot be used in a function that returns a value, so the failure is
    // recorded and the bytes go back unchanged.
    ADD_FAILURE() << "no frame header";
    return bytes;
}

// Red grows to the right and green downwards, so a pixel's colour tells its place. The division
// keeps both below 255: at width 800 the last column is 799 * 255 / 800 = 254.
std::vector<uint8_t> gradientRgb(int w, int h) {
    std::vector<uint8_t> s;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            s.insert(s.end(), {uint8_t(x * 255 / w), uint8_t(y * 255 / h), 128});
    return s;
}

} // namespace

TEST(GraphicsImageDecoder, RefusesBrokenAndOversizedInputWithOneLogLine) {
    // Progressive because the same bytes serve the coefficient limit case below.
    std::vector<uint8_t> jpeg = fixtures::jpeg(64, 48, gradientRgb(64, 48), {.progressive = true});
    std::vector<uint8_t> png = fixtures::png(4, 4, std::vector<uint8_t>(64, 200));
    std::vector<uint8_t> noise(300);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = uint8_t(i * 97 + 13);
    std::vector<uint8_t> jpegNoise = noise;
    jpegNoise[0] = 0xFF, jpegNoise[1] = 0xD8, jpegNoise[2] = 0xFF;
    std::vector<uint8_t> pngBadCrc = png;
    // Byte 30 lies in the header's checksum (29 to 32), so the header's fields themselves stay
    // valid.
    pngBadCrc[30] ^= 0xFF;

    // `logged` is a part of the expected line, enough to tell which check refused the input. 10000
    // x 10000 is 100 million pixels, while 8000 x 8000 is exactly 64 million and passes the pixel
    // limit, leaving the coefficient limit to refuse it. 65000 x 65000 is 4,225,000,000, more than
    // a signed 32-bit product can hold.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* logged;
    } cases[] = {
        {"empty", {}, "neither JPEG nor PNG"},
        {"garbage", noise, "neither JPEG nor PNG"},
        {"JPEG magic then garbage", jpegNoise, "refused JPEG"},
        {"JPEG cut in half", {jpeg.begin(), jpeg.begin() + jpeg.size() / 2}, "refused JPEG"},
        {"JPEG header only", {jpeg.begin(), jpeg.begin() + 120}, "refused JPEG"},
        {"PNG cut short", {png.begin(), png.end() - 20}, "refused PNG"},
        {"PNG signature only", {png.begin(), png.begin() + 8}, "refused PNG"},
        {"PNG header checksum wrong", pngBadCrc, "refused PNG"},
        {"PNG claiming 10000 x 10000", pngClaiming(10000, 10000), "64-megapixel"},
        {"PNG claiming zero width", pngClaiming(0, 10), "refused PNG"},
        {"JPEG claiming 65000 x 65000", jpegClaiming(65000, 65000), "64-megapixel"},
        // Within the pixel limit, but its coefficients alone would take 183 MB.
        {"progressive JPEG claiming 8000 x 8000", jpegClaiming(8000, 8000, jpeg),
         "progressive 8000 x 8000 needs 183 MB of coefficients, more than 48 MB"},
    };
    for (const Case& c : cases) {
        base::SystemLog::shared().clear();
        EXPECT_EQ(ImageDecoder::decode(c.bytes), nullptr) << c.name;
        auto lines = base::SystemLog::shared().lines();
        // Fatal, since `lines[0]` is read next.
        ASSERT_EQ(lines.size(), 1u) << c.name;
        EXPECT_NE(lines[0].find(c.logged), std::string::npos) << c.name << ": " << lines[0];
    }
}

TEST(GraphicsImageDecoder, JpegDecodesToTheSmallestDctScaleCoveringTheRequest) {
    std::vector<uint8_t> jpeg = fixtures::jpeg(800, 600, gradientRgb(800, 600));
    // Both sides must reach the request, in eighths of 800 x 600. For {101, 10} one eighth gives a
    // width of 100, one short, so two eighths are taken. A request beyond the full size does not
    // enlarge the picture.
    struct Case {
        Size atLeast;
        int width, height;
    } cases[] = {
        {{32, 32}, 100, 75},   // 1/8
        {{100, 75}, 100, 75},  // exactly 1/8
        {{101, 10}, 200, 150}, // one more pixel needs 2/8
        {{10, 300}, 400, 300}, // height decides: 4/8
        {{700, 1}, 700, 525},  // 7/8
        {{0, 0}, 800, 600},    // no request: full size
        {{2000, 2000}, 800, 600},
    };
    for (const Case& c : cases) {
        // The last argument is the image's scale: it is carried along and does not change the
        // pixel size.
        ImageRef image = ImageDecoder::decode(jpeg, c.atLeast, 2);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->pixelWidth(), c.width) << c.atLeast.width << " x " << c.atLeast.height;
        EXPECT_EQ(image->pixelHeight(), c.height);
        EXPECT_EQ(image->scale(), 2);
    }
    // The scaled picture is still the picture: the top-left corner stays dark red-free.
    ImageRef small = ImageDecoder::decode(jpeg, {32, 32});
    // Each pixel here stands for 8 x 8 source pixels. At the far corner red runs from 252 to 254
    // across them, and the tolerance leaves room for JPEG's loss.
    expectPixelNear(small->pixelAt(0, 0), {0, 0, 128, 255}, 12);
    expectPixelNear(small->pixelAt(99, 74), {252, 252, 128, 255}, 12);
}

TEST(GraphicsImageDecoder, JpegColourModels) {
    ImageRef grey =
        ImageDecoder::decode(fixtures::jpeg(8, 8, std::vector<uint8_t>(64, 90), {.components = 1}));
    ASSERT_NE(grey, nullptr);
    expectPixelNear(grey->pixelAt(3, 3), {90, 90, 90, 255}, 1);

    // Adobe CMYK stores ink inverted: 255 is no ink. Magenta ink only.
    std::vector<uint8_t> cmyk;
    for (int i = 0; i < 64; ++i)
        cmyk.insert(cmyk.end(), {255, 0, 255, 255});
    ImageRef magenta = ImageDecoder::decode(fixtures::jpeg(8, 8, cmyk, {.components = 4}));
    ASSERT_NE(magenta, nullptr);
    expectPixelNear(magenta->pixelAt(3, 3), {255, 0, 255, 255}, 3);
}

TEST(GraphicsImageDecoder, PngVariantsBecomePremultipliedRgba) {
    // `first` and `last` are the ends of a single row, the same pixel when the width is 1. The
    // palette row's byte 0x01 packs two 4-bit indices, 0 and 1; entry 1 is blue with alpha 128, so
    // its 255 becomes 128. In the last case 200 * 128 / 255 = 100.4 gives 100.
    struct Case {
        const char* name;
        int width;
        std::vector<uint8_t> rows;
        fixtures::PngOptions options;
        Pixel first, last;
    } cases[] = {
        {"palette with transparency",
         2,
         {0x01},
         {.colorType = 3, .bitDepth = 4, .palette = {255, 0, 0, 0, 0, 255}, .trns = {255, 128}},
         {255, 0, 0, 255},
         {0, 0, 128, 128}},
        {"grey 1-bit",
         8,
         {0b10000000},
         {.colorType = 0, .bitDepth = 1},
         {255, 255, 255, 255},
         {0, 0, 0, 255}},
        {"grey 16-bit",
         2,
         {0xFF, 0xFF, 0x80, 0x00},
         {.colorType = 0, .bitDepth = 16},
         {255, 255, 255, 255},
         {128, 128, 128, 255}},
        {"grey and alpha", 2, {200, 255, 200, 0}, {.colorType = 4}, {200, 200, 200, 255}, {0, 0, 0, 0}},
        {"RGB 16-bit",
         1,
         {0xFF, 0xFF, 0x00, 0x00, 0x80, 0x00},
         {.colorType = 2, .bitDepth = 16},
         {255, 0, 128, 255},
         {255, 0, 128, 255}},
        {"RGBA half transparent",
         1,
         {200, 100, 50, 128},
         {.colorType = 6},
         {100, 50, 25, 128},
         {100, 50, 25, 128}},
    };
    for (const Case& c : cases) {
        ImageRef image = ImageDecoder::decode(fixtures::png(c.width, 1, c.rows, c.options));
        ASSERT_NE(image, nullptr) << c.name;
        EXPECT_EQ(image->pixelWidth(), c.width) << c.name;
        EXPECT_EQ(image->pixelAt(0, 0), c.first) << c.name;
        EXPECT_EQ(image->pixelAt(c.width - 1, 0), c.last) << c.name;
    }

    // Every colour value under every alpha: c × a / 255 rounded to nearest, alpha as it was.
    std::vector<uint8_t> all;
    // Colour is the outer loop, so the row is the colour and the column the alpha, as `pixelAt(a,
    // c)` reads them below.
    for (int c = 0; c < 256; ++c)
        for (int a = 0; a < 256; ++a)
            all.insert(all.end(), {uint8_t(c), uint8_t(255 - c), uint8_t(c / 3), uint8_t(a)});
    ImageRef premultiplied = ImageDecoder::decode(fixtures::png(256, 256, all));
    ASSERT_NE(premultiplied, nullptr);
    // Rounds in whole numbers by doubling both sides of the division. For c = 1, alpha 127 gives
    // 509 / 510 = 0 and alpha 128 gives 511 / 510 = 1.
    const auto times = [](int c, int a) { return uint8_t((c * a * 2 + 255) / 510); };
    for (int c = 0; c < 256; ++c)
        for (int a = 0; a < 256; ++a)
            ASSERT_EQ(premultiplied->pixelAt(a, c),
                      (Pixel{times(c, a), times(255 - c, a), times(c / 3, a), uint8_t(a)}))
                << "colour " << c << ", alpha " << a;

    // Interlaced: every pass lands in its place.
    std::vector<uint8_t> rows;
    // Nine is one more than the 8 x 8 interlacing pattern, so the passes also have to handle a
    // partial block at the right and bottom.
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            rows.insert(rows.end(), {uint8_t(x * 20), uint8_t(y * 20), 7});
    ImageRef interlaced =
        ImageDecoder::decode(fixtures::png(9, 9, rows, {.colorType = 2, .interlaced = true}));
    ASSERT_NE(interlaced, nullptr);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            ASSERT_EQ(interlaced->pixelAt(x, y), (Pixel{uint8_t(x * 20), uint8_t(y * 20), 7, 255}));
}

TEST(GraphicsPngEncoder, RoundTripsEveryPremultipliedValueExactly) {
    // Column a is alpha, row p the premultiplied colour value (p ≤ a).
    std::vector<uint8_t> rgba(256 * 256 * 4);
    for (int p = 0; p < 256; ++p)
        for (int a = 0; a < 256; ++a) {
            // A premultiplied colour cannot exceed its alpha, so values past the diagonal are held
            // at `a`.
            uint8_t v = uint8_t(std::min(p, a));
            uint8_t* px = &rgba[(size_t(p) * 256 + a) * 4];
            px[0] = v, px[1] = uint8_t(v / 2), px[2] = 0, px[3] = uint8_t(a);
        }
    ImageRef image = Image::create(256, 256, rgba, 3);
    ASSERT_NE(image, nullptr);
    std::vector<uint8_t> png = PngEncoder::encode(*image);
    ImageRef back = ImageDecoder::decode(png);
    ASSERT_NE(back, nullptr);
    // Exact equality requires the encoder's division by alpha to be undone by the decoder's
    // multiplication: 1 under alpha 3 is stored as 85, and 85 * 3 / 255 is 1 again.
    EXPECT_EQ(back->pixels(), rgba);
    // libpng, which checks every chunk's CRC and the stream's Adler-32, reads it as well.
    EXPECT_EQ(fixtures::libpngRgbaRows(png).size(), rgba.size());
}

TEST(GraphicsPngEncoder, LibpngReadsBackWhatWasGiven) {
    // Noise does not compress, so the larger picture's pixel data spans several IDAT chunks;
    // an odd width leaves a last pixel that the opacity check reads on its own, made translucent
    // here in every row so that it must still be written with straight alpha.
    for (int width : {3, 1025}) {
        const int height = 300;
        std::vector<uint8_t> premultiplied(size_t(width) * height * 4), straight;
        uint32_t noise = 12345;
        for (size_t i = 0; i < premultiplied.size(); ++i) {
            // A fixed seed and unsigned wraparound give the same noise on each run; the high byte
            // is used because the low bits of such a sequence repeat soon.
            noise = noise * 1664525u + 1013904223u;
            premultiplied[i] = i % 4 == 3 ? 255 : uint8_t(noise >> 24);
        }
        // Copied while all pixels are opaque, where straight and premultiplied values are equal.
        // Only the last column differs afterwards.
        straight = premultiplied;
        for (int y = 0; y < height; ++y) {
            const size_t last = (size_t(y) * width + width - 1) * 4;
            // Straight values are colour * 255 / alpha, rounded: 64 * 255 / 128 = 127.5 becomes
            // 128, and 32 gives 63.75, so 64.
            const Pixel given = {64, 32, 0, 128}, stored = {128, 64, 0, 128};
            std::copy(given.begin(), given.end(), &premultiplied[last]);
            std::copy(stored.begin(), stored.end(), &straight[last]);
        }
        ImageRef image = Image::create(width, height, premultiplied, 1);
        ASSERT_NE(image, nullptr);
        std::vector<uint8_t> png = PngEncoder::encode(*image);
        // The wide picture has 1025 * 300 * 4 = 1,230,000 bytes of pixels; the narrow one has only
        // 3,600.
        if (width > 1000) {
            EXPECT_GT(png.size(), size_t(1) << 20);
        }
        EXPECT_EQ(fixtures::libpngRgbaRows(png), straight) << width << " px wide";
    }
}

TEST(GraphicsImage, CreateRejectsInconsistentInput) {
    // Two pixels need exactly 8 bytes; the next lines break one condition each: too few bytes, no
    // width, no scale.
    EXPECT_NE(Image::create(2, 1, std::vector<uint8_t>(8), 1), nullptr);
    EXPECT_EQ(Image::create(2, 1, std::vector<uint8_t>(7), 1), nullptr);
    EXPECT_EQ(Image::create(0, 1, {}, 1), nullptr);
    EXPECT_EQ(Image::create(2, 1, std::vector<uint8_t>(8), 0), nullptr);
    ImageRef image = Image::create(30, 20, std::vector<uint8_t>(30 * 20 * 4), 2);
    // The size is in units of the scale, not in pixels: 30 x 20 at scale 2 is 15 x 10.
    EXPECT_EQ(image->size(), (Size{15, 10}));
}
