#include "media/ArtworkColours.h"

#include "platform/graphics/AreaAverager.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>

namespace {

constexpr int kSampleSide = 32;
constexpr int kNearness = 150;

// Every artwork pixel counts in the sample, weighted by how much of it falls in each sample pixel.
std::array<uint8_t, kSampleSide * kSampleSide * 4> sampleOf(const gfx::Image* image) {
    std::array<uint8_t, kSampleSide * kSampleSide * 4> sample{};
    if (!image)
        return sample;
    const std::vector<uint8_t> averaged = gfx::AreaAverager::resize(*image, kSampleSide, kSampleSide);
    std::copy(averaged.begin(), averaged.end(), sample.begin());
    return sample;
}

gfx::Color colourOfBytes(const uint8_t* rgba) {
    // Single-precision division kept in double: the channel operations turn these back into
    // exactly the bytes they came from.
    return {double(float(rgba[0]) / 255.0f), double(float(rgba[1]) / 255.0f), double(float(rgba[2]) / 255.0f),
            double(float(rgba[3]) / 255.0f)};
}

bool isNear(const gfx::Color& a, const gfx::Color& b) {
    auto close = [](double x, double y) {
        return std::abs(int(ArtworkColours::channelByte(x)) - int(ArtworkColours::channelByte(y))) <=
               kNearness;
    };
    return close(a.red, b.red) && close(a.green, b.green) && close(a.blue, b.blue);
}

} // namespace

std::vector<gfx::Color> ArtworkColours::mainColours(const gfx::Image* image) {
    const auto sample = sampleOf(image);

    // Counted by the four bytes, which is the same as by the four components made from them.
    // Equal counts keep the order in which the colours first appear in the sample.
    struct Entry {
        gfx::Color colour;
        int count = 0;
        int firstSeen = 0;
    };
    std::map<uint32_t, Entry> counts;
    for (int i = 0; i < kSampleSide * kSampleSide; ++i) {
        const uint8_t* p = &sample[size_t(i) * 4];
        uint32_t key = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
        auto [it, added] = counts.try_emplace(key, Entry{colourOfBytes(p), 0, i});
        ++it->second.count;
    }
    std::vector<Entry> sorted;
    sorted.reserve(counts.size());
    for (auto& [key, entry] : counts)
        sorted.push_back(entry);
    std::sort(sorted.begin(), sorted.end(), [](const Entry& a, const Entry& b) {
        return a.count != b.count ? a.count > b.count : a.firstSeen < b.firstSeen;
    });

    std::vector<gfx::Color> kept;
    for (const Entry& entry : sorted) {
        if (std::none_of(kept.begin(), kept.end(),
                         [&](const gfx::Color& k) { return isNear(entry.colour, k); }))
            kept.push_back(entry.colour);
    }

    if (kept.size() < 2) {
        const gfx::Color& first = kept.front();
        double brightness = (299 * first.red + 587 * first.green + 114 * first.blue) / 1000;
        kept.push_back(brightness < 0.5 ? gfx::Color::white() : gfx::Color::black());
    }
    return kept;
}

uint8_t ArtworkColours::channelByte(double component) {
    float product = float(component * 255.0);
    if (!(product > 0))
        return 0;
    return product >= 255 ? 255 : uint8_t(product);
}
