// Artwork bytes as a player hands them over: decoded the way the now-playing
// model decodes them, then reduced to the player's colour scheme.
#include "media/QVMediaViewController.h"
#include "platform/base/SystemLog.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    base::SystemLog::shared().setMirrorsToStderr(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    auto artwork = QVMediaViewController::artworkFromData(bytes);
    // No artwork samples too: the player shows its default colours from it.
    auto scheme = QVMediaViewController::mainColoursInImage(artwork.get());
    // Colours that pairwise differ by more than 150 in some channel: at most two
    // per channel, so never more than eight, and never fewer than two.
    if (scheme.size() < 2 || scheme.size() > 8)
        __builtin_trap();
    base::SystemLog::shared().clear();
    return 0;
}
