// ImageDecoder's PNG side: the plain reader for the common file, libpng for the rest.
#include "platform/graphics/ImageDecoder.h"

#include "platform/graphics/AreaAverager.h"
#include "platform/graphics/PlainPngReader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <png.h>
#include <vector>

namespace gfx {

namespace {

// An interlaced PNG fills its rows in over seven passes, so libpng must hold all of them at
// full size before any can be reduced: beyond this it is refused (16 megapixels of RGBA).
constexpr uint64_t kMaxInterlacedPngBytes = 64ull * 1024 * 1024;

// The largest whole factor by which both sides can be divided (rounding up) and still cover
// `atLeast`; 1 when nothing smaller is asked for.
int reductionFactor(uint64_t width, uint64_t height, Size atLeast) {
    auto most = [](uint64_t side, double want) -> uint64_t {
        if (!std::isfinite(want) || !(want > 0))
            return UINT64_MAX;
        return std::max<uint64_t>(1, uint64_t(double(side) / std::ceil(want)));
    };
    uint64_t factor = std::min(most(width, atLeast.width), most(height, atLeast.height));
    return factor == UINT64_MAX ? 1 : int(std::min<uint64_t>(factor, INT32_MAX));
}

// Where a PNG's rows go, whichever reader hands them over: at full size straight into the
// result, premultiplied (or widened) on the way, or reduced one at a time (or, for an
// interlaced file, all of them) by the averager, which does that as it sums.
struct PngOutput {
    std::vector<uint8_t> pixels; // the result, premultiplied
    std::vector<uint8_t> read;   // libpng's rows on their way to the averager
    std::optional<AreaAverager> reducer;
    int width = 0, height = 0; // of the result
    size_t rowBytes = 0;       // of a source row as RGBA
    PixelLayout layout = PixelLayout::Premultiplied;

    // Sizes the result for a `sourceWidth` × `sourceHeight` file whose rows come in `rowLayout`;
    // `whole` keeps every row libpng writes until the last has arrived.
    void start(uint32_t sourceWidth, uint32_t sourceHeight, PixelLayout rowLayout, Size atLeast, bool whole) {
        int factor = reductionFactor(sourceWidth, sourceHeight, atLeast);
        width = int((sourceWidth + factor - 1) / factor);
        height = int((sourceHeight + factor - 1) / factor);
        rowBytes = size_t(sourceWidth) * 4;
        layout = rowLayout;
        pixels.resize(size_t(width) * size_t(height) * 4);
        if (factor == 1)
            return;
        reducer.emplace(int(sourceWidth), int(sourceHeight), width, height, pixels.data(), layout);
        read.resize(whole ? rowBytes * sourceHeight : rowBytes);
    }
    // Where libpng is to write source row `y` as RGBA.
    uint8_t* rowAt(uint32_t y) {
        if (!reducer)
            return pixels.data() + y * rowBytes;
        return read.data() + (read.size() > rowBytes ? y * rowBytes : 0);
    }
    // Takes source row `y`, in order top to bottom: one written where rowAt pointed, or any
    // other in the layout given to start().
    void take(const uint8_t* row, uint32_t y) {
        if (reducer)
            reducer->addRow(row);
        else
            toPremultipliedRgba(row, layout, pixels.data() + y * rowBytes, size_t(width));
    }
};

// libpng reports fatal errors by a longjmp back into runPng; everything that
// must survive the jump sits in PngJob.

struct PngJob {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::span<const uint8_t> bytes;
    size_t offset = 0;
    char message[256] = {};
    PngOutput output;
    std::vector<png_bytep> rows;
    std::string refusal;

    ~PngJob() {
        if (png)
            png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

[[noreturn]] void pngError(png_structp png, png_const_charp msg) {
    auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
    std::snprintf(job->message, sizeof job->message, "%s", msg);
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

void pngRead(png_structp png, png_bytep out, size_t length) {
    auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
    if (job->bytes.size() - job->offset < length)
        png_error(png, "truncated data");
    std::memcpy(out, job->bytes.data() + job->offset, length);
    job->offset += length;
}

bool runPng(PngJob& job, Size atLeast) {
    if (setjmp(png_jmpbuf(job.png))) {
        if (job.refusal.empty())
            job.refusal = job.message;
        return false;
    }
    png_set_read_fn(job.png, &job, pngRead);
    png_read_info(job.png, job.info);
    uint32_t width = 0, height = 0;
    int bitDepth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(job.png, job.info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
    if (uint64_t(width) * height > Image::kMaxPixels) {
        job.refusal = std::to_string(width) + " x " + std::to_string(height) +
                      " pixels is more than the 64-megapixel limit";
        return false;
    }
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(job.png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(job.png);
    // Without an alpha channel or a transparent colour every pixel is opaque, and
    // premultiplying would change nothing.
    const PixelLayout layout =
        !(colorType & PNG_COLOR_MASK_ALPHA) && !png_get_valid(job.png, job.info, PNG_INFO_tRNS)
            ? PixelLayout::Premultiplied
            : PixelLayout::Straight;
    if (png_get_valid(job.png, job.info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(job.png);
    if (bitDepth == 16)
        png_set_scale_16(job.png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(job.png);
    png_set_add_alpha(job.png, 0xFF, PNG_FILLER_AFTER);
    const bool interlaced = png_set_interlace_handling(job.png) > 1;
    if (interlaced && uint64_t(width) * height * 4 > kMaxInterlacedPngBytes) {
        job.refusal = "interlaced " + std::to_string(width) + " x " + std::to_string(height) +
                      " pixels would be held whole, more than " +
                      std::to_string(kMaxInterlacedPngBytes >> 20) + " MB";
        return false;
    }
    png_read_update_info(job.png, job.info);
    if (png_get_rowbytes(job.png, job.info) != size_t(width) * 4) {
        job.refusal = "unexpected row layout";
        return false;
    }
    // An interlaced image fills in its rows over seven passes, so it is read whole before any
    // row can be taken; a plain one a row at a time.
    PngOutput& output = job.output;
    output.start(width, height, layout, atLeast, interlaced);
    if (interlaced) {
        job.rows.resize(height);
        for (uint32_t y = 0; y < height; ++y)
            job.rows[y] = output.rowAt(y);
        png_read_image(job.png, job.rows.data());
        for (uint32_t y = 0; y < height; ++y)
            output.take(job.rows[y], y);
    } else {
        for (uint32_t y = 0; y < height; ++y) {
            uint8_t* row = output.rowAt(y);
            png_read_row(job.png, row, nullptr);
            output.take(row, y);
        }
    }
    return true;
}

} // namespace

// The fast reader must decline whatever libpng or the pixel limit would refuse.
static_assert(PlainPngReader::kMaxSide <= PNG_USER_WIDTH_MAX &&
              PlainPngReader::kMaxSide <= PNG_USER_HEIGHT_MAX);
static_assert(PlainPngReader::kMaxIdatChunkBytes <= PNG_USER_CHUNK_MALLOC_MAX);

ImageRef ImageDecoder::decodePng(std::span<const uint8_t> bytes, Size atLeast, double scale) {
    // The common file is read by the fast reader; whatever it declines or finds wrong on the way,
    // libpng reads from the start, so every refusal and every odd case stays libpng's.
    if (std::optional<PlainPngReader> plain = PlainPngReader::open(bytes)) {
        PngOutput output;
        output.start(plain->width(), plain->height(), plain->layout(), atLeast, false);
        bool whole = true;
        for (uint32_t y = 0; y < plain->height() && whole; ++y) {
            const uint8_t* row = plain->readRow();
            whole = row != nullptr;
            if (whole)
                output.take(row, y);
        }
        if (whole)
            return Image::create(output.width, output.height, std::move(output.pixels), scale);
    }
    PngJob job;
    job.bytes = bytes;
    job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, pngError, pngWarning);
    if (job.png)
        job.info = png_create_info_struct(job.png);
    if (!job.info) {
        refuse("PNG", "out of memory");
        return nullptr;
    }
    if (!runPng(job, atLeast)) {
        refuse("PNG", job.refusal);
        return nullptr;
    }
    return Image::create(job.output.width, job.output.height, std::move(job.output.pixels), scale);
}

} // namespace gfx
