#include "media/QVMediaViewController.h"

#include "platform/base/Timer.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/mediaremote/MediaRemote.h"
#include "player/TLBaseView.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace {
constexpr const char* kNoTextYet = "- - - -";
}

QVMediaViewController::~QVMediaViewController() = default;

bool QVMediaViewController::init() {
    return true;
}

void QVMediaViewController::loadView() {
    setView(std::make_shared<TLBaseView>());
}

std::string QVMediaViewController::defaultSongName() const {
    return kNoTextYet;
}

std::string QVMediaViewController::defaultAlbumName() const {
    return kNoTextYet;
}

std::shared_ptr<const gfx::Image> QVMediaViewController::defaultAlbumImage() const {
    return nullptr;
}

void QVMediaViewController::songUpdateWithName(const std::string&, const std::string&,
                                               std::shared_ptr<const gfx::Image>, const ColorScheme&) {}

void QVMediaViewController::updateSongLength(const std::string&, const std::string&, double) {}

void QVMediaViewController::playOrPause() {
    MRMediaRemoteSendCommand(kMRTogglePlayPause, nullptr);
}

void QVMediaViewController::next() {
    MRMediaRemoteSendCommand(kMRNextTrack, nullptr);
}

void QVMediaViewController::previous() {
    MRMediaRemoteSendCommand(kMRPreviousTrack, nullptr);
}

// ---- Artwork colour scheme ----

namespace {

constexpr int kSampleSide = 32;
constexpr int kNearness = 150;
// The box filter averages at most 16 source pixels per sample pixel in each direction, so a
// larger artwork is first reduced in steps of 16 to keep every one of its pixels counted.
constexpr int kLargestStep = 16;
constexpr int kLargestStepSource = kSampleSide * kLargestStep;

gfx::ImageRef reducedForSampling(const gfx::Image* image) {
    gfx::ImageRef current;
    const gfx::Image* source = image;
    auto stepDown = [](int side) {
        return side > kLargestStepSource ? std::max(kLargestStepSource, (side + kLargestStep - 1) / kLargestStep)
                                         : side;
    };
    while (source->pixelWidth() > kLargestStepSource || source->pixelHeight() > kLargestStepSource) {
        int width = stepDown(source->pixelWidth()), height = stepDown(source->pixelHeight());
        std::vector<uint8_t> pixels(size_t(width) * height * 4, 0);
        {
            gfx::BitmapContext context(pixels.data(), width, height);
            context.drawImage(source, gfx::Rect(0, 0, width, height));
        }
        current = gfx::Image::create(width, height, std::move(pixels));
        if (!current)
            break;
        source = current.get();
    }
    return current;
}

std::array<uint8_t, kSampleSide * kSampleSide * 4> sampleOf(const gfx::Image* image) {
    std::array<uint8_t, kSampleSide * kSampleSide * 4> sample{};
    if (!image)
        return sample;
    gfx::ImageRef reduced = reducedForSampling(image);
    gfx::BitmapContext context(sample.data(), kSampleSide, kSampleSide);
    context.drawImage(reduced ? reduced.get() : image, gfx::Rect(0, 0, kSampleSide, kSampleSide));
    context.flush();
    return sample;
}

gfx::Color colourOfBytes(const uint8_t* rgba) {
    // Single-precision division kept in double: the channel operations turn these back into
    // exactly the bytes they came from.
    return {double(float(rgba[0]) / 255.0f), double(float(rgba[1]) / 255.0f), double(float(rgba[2]) / 255.0f),
            double(float(rgba[3]) / 255.0f)};
}

uint8_t channelByte(double component) {
    float product = float(component * 255.0);
    if (!(product > 0))
        return 0;
    return product >= 255 ? 255 : uint8_t(product);
}

bool isNear(const gfx::Color& a, const gfx::Color& b) {
    auto close = [](int x, int y) { return std::abs(x - y) <= kNearness; };
    return close(QVMediaViewController::redRGBComponentFromColor(a),
                 QVMediaViewController::redRGBComponentFromColor(b)) &&
           close(QVMediaViewController::greenRGBComponentFromColor(a),
                 QVMediaViewController::greenRGBComponentFromColor(b)) &&
           close(QVMediaViewController::blueRGBComponentFromColor(a),
                 QVMediaViewController::blueRGBComponentFromColor(b));
}

} // namespace

QVMediaViewController::ColorScheme QVMediaViewController::mainColoursInImage(const gfx::Image* image) {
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

    ColorScheme kept;
    for (const Entry& entry : sorted) {
        if (std::none_of(kept.begin(), kept.end(), [&](const gfx::Color& k) { return isNear(entry.colour, k); }))
            kept.push_back(entry.colour);
    }

    if (kept.size() < 2) {
        const gfx::Color& first = kept.front();
        double brightness = (299 * first.red + 587 * first.green + 114 * first.blue) / 1000;
        kept.push_back(brightness < 0.5 ? gfx::Color::white() : gfx::Color::black());
    }
    return kept;
}

uint8_t QVMediaViewController::redRGBComponentFromColor(const gfx::Color& color) {
    return channelByte(color.red);
}

uint8_t QVMediaViewController::greenRGBComponentFromColor(const gfx::Color& color) {
    return channelByte(color.green);
}

uint8_t QVMediaViewController::blueRGBComponentFromColor(const gfx::Color& color) {
    return channelByte(color.blue);
}

// ---- end of the colour scheme ----
