#include "platform/graphics/Image.h"

#include "platform/base/Bundle.h"
#include "platform/base/SystemLog.h"
#include "platform/graphics/CairoPixels.h"
#include "platform/graphics/ImageDecoder.h"

#include <cairo.h>
#include <cmath>
#include <map>
#include <sys/stat.h>

namespace gfx {

Image::Image(int width, int height, std::vector<uint8_t> rgba, double scale)
    : width_(width), height_(height), scale_(scale), rgba_(std::move(rgba)) {}

Image::~Image() {
    if (surface_)
        cairo_surface_destroy(surface_);
}

ImageRef Image::create(int width, int height, std::vector<uint8_t> rgba, double scale) {
    if (width <= 0 || height <= 0 || uint64_t(width) * uint64_t(height) > kMaxPixels ||
        rgba.size() != size_t(width) * size_t(height) * 4 || !(scale > 0) || !std::isfinite(scale))
        return nullptr;
    return ImageRef(new Image(width, height, std::move(rgba), scale));
}

std::array<uint8_t, 4> Image::pixelAt(int x, int y) const {
    const uint8_t* p = rgba_.data() + size_t(y) * bytesPerRow() + size_t(x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

cairo_surface_t* Image::cairoSurface() const {
    std::call_once(surfaceOnce_, [this] {
        // Cairo owns this surface's memory, so a pattern that still refers to
        // it stays valid after the image is gone.
        surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_);
        copyRgbaToCairo(rgba_.data(), surface_);
    });
    return surface_;
}

namespace {

// Named images are decoded once and kept, as the platform keeps them: the
// shell asks for its default artworks at every song change. A file that was
// replaced since (another size, time or inode) is read again.
class NamedImageCache {
  public:
    ImageRef get(const std::filesystem::path& path, int scale) {
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0)
            return ImageDecoder::decodeFile(path, {}, scale);
        const Stamp stamp{info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec, info.st_ino};
        std::lock_guard lock(mutex_);
        auto found = entries_.find(path.string());
        if (found != entries_.end() && found->second.stamp == stamp)
            return found->second.image;
        // A handful of names is all a process asks for; this only stops a caller naming files without end.
        if (entries_.size() >= kMaxEntries)
            entries_.clear();
        ImageRef image = ImageDecoder::decodeFile(path, {}, scale);
        entries_[path.string()] = {stamp, image};
        return image;
    }

  private:
    static constexpr size_t kMaxEntries = 64;
    struct Stamp {
        off_t size;
        time_t seconds;
        long nanoseconds;
        ino_t inode;
        bool operator==(const Stamp&) const = default;
    };
    struct Entry {
        Stamp stamp;
        ImageRef image;
    };
    std::mutex mutex_;
    std::map<std::string, Entry> entries_;
};

NamedImageCache& namedImages() {
    static NamedImageCache* cache = new NamedImageCache(); // lives as long as the process
    return *cache;
}

} // namespace

ImageRef Image::named(const std::string& name, const std::filesystem::path& folder, double screenScale) {
    std::string stem = name;
    if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".png") == 0)
        stem.resize(stem.size() - 4);
    if (stem.empty())
        return nullptr;

    struct Candidate {
        int scale;
        std::filesystem::path path;
    };
    std::vector<Candidate> found;
    for (int s : {1, 2, 3}) {
        std::filesystem::path p =
            folder / (s == 1 ? stem + ".png" : stem + "@" + std::to_string(s) + "x.png");
        std::error_code ec;
        if (std::filesystem::is_regular_file(p, ec))
            found.push_back({s, p});
    }
    if (found.empty())
        return nullptr;

    // Highest scale not above the screen's, else the lowest above it.
    const Candidate* pick = nullptr;
    for (auto& c : found)
        if (c.scale <= screenScale)
            pick = &c;
    if (!pick)
        pick = &found.front();
    return namedImages().get(pick->path, pick->scale);
}

ImageRef Image::named(const std::string& name, const base::Bundle& bundle, double screenScale) {
    return named(name, bundle.resolvedPath(), screenScale);
}

} // namespace gfx
