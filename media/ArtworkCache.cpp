/*
 * Identifies cover art by content and keeps one image under that identity. coverOf condenses the
 * bytes into a 128-bit digest and adds their length and the scale; keep stores such a key with its
 * image, replacing the previous pair.
 */
#include "media/ArtworkCache.h"

#include <bit>
#include <cstring>

namespace {

constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
constexpr uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;

uint64_t word(const uint8_t* p) {
    uint64_t w;
    // Copying allows p to have any alignment.
    std::memcpy(&w, p, sizeof w);
    return w;
}

uint64_t mixed(uint64_t lane, uint64_t w) {
    return std::rotl(lane + w * kPrime2, 31) * kPrime1;
}

uint64_t finished(uint64_t h) {
    h ^= h >> 33;
    h *= kPrime2;
    h ^= h >> 29;
    h *= kPrime1;
    return h ^ (h >> 32);
}

} // namespace

// Four independent lanes of 8 bytes each, so the multiplications of a step run side by side;
// two differently seeded halves make the 128 bits.
ArtworkCache::Cover ArtworkCache::coverOf(std::span<const uint8_t> bytes, double scale) {
    uint64_t lanes[4] = {kPrime1 + kPrime2, kPrime2, 0, 0 - kPrime1};
    const uint8_t* p = bytes.data();
    size_t left = bytes.size();
    for (; left >= 32; p += 32, left -= 32)
        for (int i = 0; i < 4; ++i)
            lanes[i] = mixed(lanes[i], word(p + 8 * i));
    // The zero-padded rest is mixed in even when nothing is left over. Padding alone would make
    // trailing zeros invisible, so the length goes into both digest halves.
    uint8_t tail[32] = {};
    if (left)
        std::memcpy(tail, p, left);
    for (int i = 0; i < 4; ++i)
        lanes[i] = mixed(lanes[i], word(tail + 8 * i));
    Cover cover;
    cover.size = bytes.size();
    cover.digest[0] = finished(lanes[0] ^ std::rotl(lanes[1], 17) ^ cover.size);
    cover.digest[1] = finished(lanes[2] ^ std::rotl(lanes[3], 23) ^ ~cover.size);
    cover.scale = scale;
    return cover;
}

void ArtworkCache::keep(const Cover& cover, gfx::ImageRef image) {
    cover_ = cover;
    image_ = std::move(image);
}
