#pragma once
// Turns encoded bytes (JPEG or PNG, told apart by their first bytes) into an
// Image. Untrusted input is expected: bytes that do not decode, a truncated
// file, or an image larger than Image::kMaxPixels give nothing and one log
// line; nothing is allocated for a refused image.
//
// Stateless; every function may be called from any thread.
#include "platform/graphics/Image.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace gfx {

class ImageDecoder {
  public:
    enum class Format { Unknown, Jpeg, Png };

    static Format sniff(std::span<const uint8_t> bytes);

    // `atLeast` is a size in pixels the caller will show or sample the image
    // at. A JPEG decodes straight to the smallest DCT scale (1/8, 2/8 … 8/8)
    // whose result is still at least that large in both directions (full size
    // when the image itself is smaller). A PNG is reduced while it is read by
    // the largest whole factor whose result (sides rounded up) still covers
    // that size, each pixel the exact area average of those it stands for. Held
    // whole while decoding, and only then: an interlaced PNG at full size, and
    // the inflated rows of a plain 8-bit RGB or RGBA PNG (at most 4 MB; a
    // larger one is read row by row, inflated on a thread of the reader's own
    // while the calling thread unfilters and reduces the rows before).
    // A zero size means full size. The image gets `scale`.
    static ImageRef decode(std::span<const uint8_t> bytes, Size atLeast = {}, double scale = 1);
    // Reads the whole file first; a missing or unreadable file gives nothing.
    static ImageRef decodeFile(const std::filesystem::path& path, Size atLeast = {}, double scale = 1);

  private:
    // Each format's decoder has a file of its own (ImageDecoderJpeg.cpp, ImageDecoderPng.cpp).
    static ImageRef decodeJpeg(std::span<const uint8_t> bytes, Size atLeast, double scale);
    static ImageRef decodePng(std::span<const uint8_t> bytes, Size atLeast, double scale);
    // One log line for a refused image.
    static void refuse(const char* format, const std::string& why);
};

} // namespace gfx
