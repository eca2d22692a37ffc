#pragma once
// Writes an Image as an 8-bit RGBA PNG (straight alpha, as PNG stores it).
// Stateless; may be called from any thread.
#include "platform/graphics/Image.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace gfx {

class PngEncoder {
  public:
    // Empty only when there is no memory to compress it (logged).
    static std::vector<uint8_t> encode(const Image& image);
    // False (and one log line) when the file cannot be written.
    static bool writeFile(const Image& image, const std::filesystem::path& path);
};

} // namespace gfx
