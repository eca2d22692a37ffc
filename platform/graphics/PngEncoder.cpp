#include "platform/graphics/PngEncoder.h"

#include "platform/base/SystemLog.h"

#include <csetjmp>
#include <fstream>
#include <png.h>

namespace gfx {

namespace {

// libpng's errors longjmp back into runEncode; all state lives in EncodeJob.
struct EncodeJob {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<uint8_t> straight;
    std::vector<png_bytep> rows;
    std::vector<uint8_t> out;

    ~EncodeJob() {
        if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    }
};

void pngWrite(png_structp png, png_bytep data, size_t length) {
    auto* job = static_cast<EncodeJob*>(png_get_io_ptr(png));
    job->out.insert(job->out.end(), data, data + length);
}

void pngFlush(png_structp) {}

[[noreturn]] void pngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void pngWarning(png_structp, png_const_charp) {}

bool runEncode(EncodeJob& job, int width, int height) {
    if (setjmp(png_jmpbuf(job.png))) return false;
    png_set_write_fn(job.png, &job, pngWrite, pngFlush);
    png_set_IHDR(job.png, job.info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(job.png, job.info);
    png_write_image(job.png, job.rows.data());
    png_write_end(job.png, nullptr);
    return true;
}

} // namespace

std::vector<uint8_t> PngEncoder::encode(const Image& image) {
    EncodeJob job;
    // PNG stores straight alpha. Rounding to nearest here means decoding and
    // premultiplying again gives back the very same bytes.
    job.straight = image.pixels();
    for (size_t i = 0; i < job.straight.size(); i += 4) {
        unsigned a = job.straight[i + 3];
        if (a == 255) continue;
        for (int c = 0; c < 3; ++c)
            job.straight[i + c] = a == 0 ? 0 : uint8_t(std::min(255u, (job.straight[i + c] * 255u + a / 2) / a));
    }
    job.rows.resize(size_t(image.pixelHeight()));
    for (size_t y = 0; y < job.rows.size(); ++y) job.rows[y] = job.straight.data() + y * image.bytesPerRow();

    job.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (job.png) job.info = png_create_info_struct(job.png);
    if (!job.info || !runEncode(job, image.pixelWidth(), image.pixelHeight())) {
        base::log("PngEncoder: libpng failed to encode a " + std::to_string(image.pixelWidth()) + " x " +
                  std::to_string(image.pixelHeight()) + " image");
        return {};
    }
    return std::move(job.out);
}

bool PngEncoder::writeFile(const Image& image, const std::filesystem::path& path) {
    std::vector<uint8_t> bytes = encode(image);
    if (bytes.empty()) return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    out.close();
    if (!out) {
        base::log("PngEncoder: cannot write " + path.string());
        return false;
    }
    return true;
}

} // namespace gfx
