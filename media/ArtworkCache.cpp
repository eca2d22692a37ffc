#include "media/ArtworkCache.h"

std::optional<gfx::ImageRef> ArtworkCache::find(const base::Data& bytes, double scale) const {
    if (scale != scale_ || bytes != bytes_)
        return std::nullopt;
    return image_;
}

void ArtworkCache::keep(const base::Data& bytes, double scale, gfx::ImageRef image) {
    bytes_ = bytes;
    scale_ = scale;
    image_ = std::move(image);
}
