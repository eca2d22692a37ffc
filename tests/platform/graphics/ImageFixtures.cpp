/*
 * Builds JPEG and PNG files in memory for the tests with libjpeg and libpng, and decodes PNGs
 * through libpng as a reference to compare against. Both encoders take tightly packed rows from
 * the top down and return the finished file as bytes. libpng reaches memory through small
 * callbacks that find their vector or Source by the io pointer, and it reports errors by longjmp:
 * the writer then aborts the process, the reader returns an empty vector.
 */
#include "ImageFixtures.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <jpeglib.h>
#include <png.h>

namespace fixtures {

// samples must hold width * height * components bytes. The standard error manager ends the process
// on a fatal error, so there is no failure result to check.
std::vector<uint8_t> jpeg(int width, int height, const std::vector<uint8_t>& samples, JpegOptions options) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    // Has to be set before jpeg_create_compress, which already reports its errors through it.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // Given a null pointer, libjpeg allocates the output with malloc and enlarges it as needed,
    // updating out and size when compression finishes.
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = options.components;
    cinfo.in_color_space = options.components == 1   ? JCS_GRAYSCALE
                           : options.components == 4 ? JCS_CMYK
                                                     : JCS_RGB;
    // The defaults depend on the input colour space, so that is set first; quality and progression
    // then change what the defaults filled in and must follow.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, options.quality, TRUE);
    if (options.progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    size_t stride = size_t(width) * options.components;
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(samples.data() + cinfo.next_scanline * stride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<uint8_t> bytes(out, out + size);
    // Destroying the compressor does not release the output buffer, so it is freed here, after the
    // copy.
    std::free(out);
    return bytes;
}

std::vector<uint8_t> solidJpeg(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> samples;
    for (int i = 0; i < width * height; ++i)
        samples.insert(samples.end(), {r, g, b});
    return jpeg(width, height, samples);
}

namespace {
void append(png_structp png, png_bytep data, size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
// Passed to libpng in place of null, which would select its default flush, and that treats the io
// pointer as a FILE.
void noFlush(png_structp) {}
} // namespace

std::vector<uint8_t> png(int width, int height, const std::vector<uint8_t>& rows, PngOptions options) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng jumps back here on any error in the calls below. A fixture that cannot be built is a
    // mistake in the test, so the process stops.
    if (setjmp(png_jmpbuf(png))) {
        std::fprintf(stderr, "fixture PNG failed\n");
        std::abort();
    }
    png_set_write_fn(png, &out, append, noFlush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), options.bitDepth, options.colorType,
                 options.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!options.palette.empty())
        png_set_PLTE(png, info, reinterpret_cast<png_const_colorp>(options.palette.data()),
                     int(options.palette.size() / 3));
    if (!options.trns.empty())
        png_set_tRNS(png, info, options.trns.data(), int(options.trns.size()), nullptr);
    // A negative filter leaves the choice to libpng; otherwise the value indexes the table and
    // must be 0 to 4.
    if (options.filter >= 0) {
        static const int filters[] = {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG,
                                      PNG_FILTER_PAETH};
        png_set_filter(png, PNG_FILTER_TYPE_BASE, filters[options.filter]);
    }
    // libpng writes one IDAT chunk per full buffer, so a small size splits the image data into
    // many chunks.
    if (options.idatBytes)
        png_set_compression_buffer_size(png, options.idatBytes);
    png_write_info(png, info);
    // Derived from the data, so it fits any bit depth and channel count, but rows must hold
    // exactly height rows of equal length and height must not be 0.
    size_t stride = rows.size() / size_t(height);
    std::vector<png_bytep> pointers;
    for (int y = 0; y < height; ++y)
        pointers.push_back(const_cast<png_bytep>(rows.data() + y * stride));
    // Takes whole rows even when interlacing, and picks out the pixels of each pass itself.
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

namespace {
// Everything libpng's longjmp must find intact lives here, outside the frame that calls setjmp.
struct Source {
    // Borrowed: the caller's vector has to outlive the read.
    const std::vector<uint8_t>* bytes;
    size_t offset = 0;
    std::vector<uint8_t> rows;
};
void take(png_structp png, png_bytep data, size_t length) {
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    // offset moves only after this check and so never exceeds the size, which keeps the unsigned
    // subtraction from wrapping. png_error does not return, so the copy below runs only when
    // enough bytes are left.
    if (source->bytes->size() - source->offset < length)
        png_error(png, "truncated");
    std::memcpy(data, source->bytes->data() + source->offset, length);
    source->offset += length;
}
} // namespace

std::vector<uint8_t> libpngRgbaRows(const std::vector<uint8_t>& bytes) {
    Source source{&bytes};
    std::vector<uint8_t>& rows = source.rows;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return {};
    }
    png_set_read_fn(png, &source, take);
    png_read_info(png, info);
    // Gives RGB input an alpha of 255 and leaves RGBA alone. The stride of 4 bytes per pixel below
    // relies on this and on 8-bit colour input.
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    // Must come after the transform is requested and before the rows are read, so that libpng puts
    // out rows with the added alpha.
    png_read_update_info(png, info);
    const size_t stride = size_t(png_get_image_width(png, info)) * 4;
    rows.resize(stride * png_get_image_height(png, info));
    for (size_t at = 0; at < rows.size(); at += stride)
        png_read_row(png, rows.data() + at, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    // rows is a reference to a member of source, so without the move the return would copy the
    // pixels.
    return std::move(rows);
}

} // namespace fixtures
