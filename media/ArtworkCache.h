#pragma once
// The artwork last decoded, kept with the cover it came from and the screen
// scale it was decoded for, so that song changes keeping their cover do not
// decode it again. One cover at a time. Main thread only.
#include "platform/base/Data.h"
#include "platform/graphics/Image.h"

#include <optional>

class ArtworkCache {
  public:
    // The picture kept for these bytes at this scale (none when they did not
    // decode); nullopt when another cover or scale was kept last, or nothing yet.
    std::optional<gfx::ImageRef> find(const base::Data& bytes, double scale) const;
    // Keeps the picture decoded from these bytes at this scale in place of the last one.
    void keep(const base::Data& bytes, double scale, gfx::ImageRef image);

  private:
    base::Data bytes_;
    double scale_ = 0; // no screen has scale 0: nothing kept yet
    gfx::ImageRef image_;
};
