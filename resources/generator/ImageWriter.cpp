/*
 * Saves a surface as PNG through Cairo or as JPEG through libjpeg. Both writers encode into path +
 * ".tmp" and let commit rename it over the target, so a reader of the target sees the old file or
 * a complete new one. Failures are printed to stderr and returned as false. The target's folder
 * has to exist beforehand.
 */
#include "ImageWriter.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

#include <jpeglib.h>

bool ImageWriter::commit(const std::string& temporary, const std::string& path) {
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::fprintf(stderr, "artwork-generator: cannot move %s into place: %s\n", path.c_str(),
                     error.message().c_str());
        // Reuses error, so the message above has to be printed first.
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

bool ImageWriter::writePng(cairo_surface_t* surface, const std::string& path) {
    const std::string temporary = path + ".tmp";
    cairo_surface_flush(surface);
    const cairo_status_t status = cairo_surface_write_to_png(surface, temporary.c_str());
    if (status != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "artwork-generator: cannot write %s: %s\n", path.c_str(),
                     cairo_status_to_string(status));
        return false;
    }
    return commit(temporary, path);
}

bool ImageWriter::writeJpeg(cairo_surface_t* surface, const std::string& path, int quality) {
    // Finishes pending drawing before the pixel memory is read directly.
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* pixels = cairo_image_surface_get_data(surface);

    const std::string temporary = path + ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "artwork-generator: cannot open %s for writing\n", temporary.c_str());
        return false;
    }

    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The error manager has to be set before jpeg_create_compress, which may already report
    // through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; quality comes after, because
    // the defaults would overwrite it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);

    // Cairo keeps each pixel as one native-endian 32-bit word, alpha in the top byte.
    std::vector<JSAMPLE> row(size_t(width) * 3);
    // jpeg_write_scanlines advances next_scanline, which ends the loop. Rows are found by stride,
    // in bytes, as Cairo may pad them.
    while (info.next_scanline < info.image_height) {
        const auto* words = reinterpret_cast<const uint32_t*>(pixels + size_t(info.next_scanline) * stride);
        for (int x = 0; x < width; ++x) {
            // The word 0xFF336699 becomes the bytes 51, 102, 153. The top byte is dropped without
            // blending.
            row[size_t(x) * 3 + 0] = JSAMPLE((words[x] >> 16) & 0xff);
            row[size_t(x) * 3 + 1] = JSAMPLE((words[x] >> 8) & 0xff);
            row[size_t(x) * 3 + 2] = JSAMPLE(words[x] & 0xff);
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Buffered data may fail to reach the disk only at fclose, so its result is checked before the
    // rename.
    const bool closed = std::fclose(file) == 0;
    if (!closed) {
        std::fprintf(stderr, "artwork-generator: cannot finish %s\n", temporary.c_str());
        return false;
    }
    return commit(temporary, path);
}
