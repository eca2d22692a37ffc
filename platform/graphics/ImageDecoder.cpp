/*
 * Picks the JPEG or PNG decoder from the first bytes of the data and passes the wanted size and
 * scale on to it. decodeFile loads a whole file into memory and then takes the same path through
 * decode. Failures found here return null after one log line.
 */
#include "platform/graphics/ImageDecoder.h"

#include "platform/base/SystemLog.h"

#include <cstring>
#include <fstream>
#include <string>

namespace gfx {

namespace {

// Neither format needs more than this for an image within Image::kMaxPixels;
// anything larger is refused before it is read.
constexpr uint64_t kMaxFileBytes = 256ull * 1024 * 1024;

} // namespace

void ImageDecoder::refuse(const char* format, const std::string& why) {
    base::log(std::string("ImageDecoder: refused ") + format + " image: " + why);
}

// The length checks come before the bytes are read, so empty or short input is Unknown.
ImageDecoder::Format ImageDecoder::sniff(std::span<const uint8_t> b) {
    static const uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (b.size() >= 8 && std::memcmp(b.data(), png, 8) == 0)
        return Format::Png;
    if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF)
        return Format::Jpeg;
    return Format::Unknown;
}

ImageRef ImageDecoder::decode(std::span<const uint8_t> bytes, Size atLeast, double scale) {
    switch (sniff(bytes)) {
    case Format::Jpeg:
        return decodeJpeg(bytes, atLeast, scale);
    case Format::Png:
        return decodePng(bytes, atLeast, scale);
    case Format::Unknown:
        break;
    }
    base::log("ImageDecoder: refused image: neither JPEG nor PNG (" + std::to_string(bytes.size()) +
              " bytes)");
    return nullptr;
}

ImageRef ImageDecoder::decodeFile(const std::filesystem::path& path, Size atLeast, double scale) {
    std::error_code ec;
    // With ec a missing file is reported here instead of thrown.
    auto length = std::filesystem::file_size(path, ec);
    if (ec || length > kMaxFileBytes) {
        base::log("ImageDecoder: cannot read " + path.string() +
                  (ec ? ": " + ec.message() : ": file too large"));
        return nullptr;
    }
    std::vector<uint8_t> bytes(length);
    std::ifstream in(path, std::ios::binary);
    // A file that shrank since its size was taken fails here; one that grew is cut at the old
    // length. An empty file passes and is refused by decode as 0 bytes.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(length))) {
        base::log("ImageDecoder: cannot read " + path.string());
        return nullptr;
    }
    return decode(bytes, atLeast, scale);
}

} // namespace gfx
