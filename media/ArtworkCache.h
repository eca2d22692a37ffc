#pragma once
// The artwork last decoded, kept with a fingerprint of the cover it came from
// and the screen scale it was decoded for, so that song changes keeping their
// cover do not decode it again. Only the fingerprint is kept, not the cover's
// bytes: the media app holds those while it plays the song, and no longer.
// Main thread only, except coverOf.
#include "platform/graphics/Image.h"

#include <cstddef>
#include <cstdint>
#include <span>

class ArtworkCache {
  public:
    // Which cover, at which scale: the bytes' length and a 128-bit digest of them.
    struct Cover {
        uint64_t size = 0;
        uint64_t digest[2] = {};
        double scale = 0; // no screen has scale 0: nothing kept yet
        friend bool operator==(const Cover&, const Cover&) = default;
    };
    // Reads every byte once, at several bytes a cycle. Any thread.
    static Cover coverOf(std::span<const uint8_t> bytes, double scale);

    // The cover kept last, and its picture (none when its bytes did not decode).
    const Cover& cover() const { return cover_; }
    const gfx::ImageRef& image() const { return image_; }
    // Keeps the picture decoded from `cover` in place of the last one.
    void keep(const Cover& cover, gfx::ImageRef image);

  private:
    Cover cover_;
    gfx::ImageRef image_;
};
