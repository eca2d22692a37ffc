// A player's mpris:artUrl as arbitrary text, through the two decoders that run
// before any file is touched: the file: URL's percent-decoding and the data:
// URL's base64. Neither may answer more than it promises: a path without NUL
// bytes, no longer than the URL, and bytes within the artwork limit, about
// three quarters of the URL's length.
#include "platform/base/SystemLog.h"
#include "platform/mediaremote/MprisArtwork.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    base::SystemLog::shared().setMirrorsToStderr(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string url(reinterpret_cast<const char*>(data), size);
    for (const std::string& candidate : {url, "file://" + url, "data:image/png;base64," + url}) {
        if (auto path = MprisArtwork::filePath(candidate)) {
            if (path->find('\0') != std::string::npos || path->size() > candidate.size() || path->empty() ||
                (*path)[0] != '/')
                __builtin_trap();
        }
        if (auto bytes = MprisArtwork::dataBytes(candidate)) {
            if (bytes->size() > MprisArtwork::kMaxBytes || bytes->size() > candidate.size() / 4 * 3 + 3)
                __builtin_trap();
        }
    }
    return 0;
}
