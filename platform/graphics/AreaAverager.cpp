#include "platform/graphics/AreaAverager.h"

#include <algorithm>
#include <cassert>

namespace gfx {

// Lengths are counted in units of 1 / (from × to) of the whole side: source
// pixel i spans [i × to, (i + 1) × to) and output pixel o spans
// [o × from, (o + 1) × from), so every overlap is a whole number of units and
// each output pixel gathers exactly `from` units.
void AreaAverager::shares(int from, int to, std::vector<uint32_t>& starts, std::vector<Share>& list) {
    starts.assign(size_t(from) + 1, 0);
    list.clear();
    for (int64_t i = 0; i < from; ++i) {
        starts[size_t(i)] = uint32_t(list.size());
        const int64_t begin = i * to, end = begin + to;
        for (int64_t o = begin / from; o < to && o * from < end; ++o) {
            int64_t overlap = std::min(end, (o + 1) * from) - std::max(begin, o * from);
            if (overlap > 0) list.push_back({int(o), uint32_t(overlap)});
        }
    }
    starts[size_t(from)] = uint32_t(list.size());
}

AreaAverager::AreaAverager(int sourceWidth, int sourceHeight, int width, int height, uint8_t* out)
    : sourceWidth_(sourceWidth), sourceHeight_(sourceHeight), width_(width), height_(height), out_(out),
      row_(size_t(width) * 4), pending_(size_t(width) * 4),
      divisor_(uint64_t(sourceWidth) * uint64_t(sourceHeight)) {
    assert(sourceWidth > 0 && sourceHeight > 0 && width > 0 && height > 0 && out);
    // A run of whole pixels sums at most 255 × sourceWidth per channel, which fits 32 bits below
    // 2^24 columns; when reducing, every output column spans at least one source pixel.
    if (width <= sourceWidth && sourceWidth < (1 << 24)) {
        spans_.resize(size_t(width));
        for (int64_t o = 0; o < width; ++o) {
            const int64_t begin = o * sourceWidth, end = begin + sourceWidth;
            const int64_t start = begin / width, stop = (end + width - 1) / width;
            spans_[size_t(o)] = {uint32_t(start), uint32_t(stop), uint32_t((start + 1) * width - begin),
                                 uint32_t(end - (stop - 1) * width)};
        }
    } else {
        shares(sourceWidth, width, columnStart_, columnShares_);
    }
}

void AreaAverager::addRow(const uint8_t* rgba) {
    if (finished()) return;
    if (!spans_.empty()) {
        // Reducing: each output column is a run of whole source pixels (width_ units each)
        // between two partly covered ones; summing the run first keeps the sums in registers.
        for (int o = 0; o < width_; ++o) {
            const Span& span = spans_[size_t(o)];
            const uint8_t* first = rgba + size_t(span.start) * 4;
            const uint8_t* last = rgba + size_t(span.stop - 1) * 4;
            uint64_t* acc = &row_[size_t(o) * 4];
            if (first == last) {
                for (int c = 0; c < 4; ++c) acc[c] = uint64_t(first[c]) * uint32_t(sourceWidth_);
                continue;
            }
            uint32_t r = 0, g = 0, b = 0, a = 0;
            for (const uint8_t* p = first + 4; p < last; p += 4) r += p[0], g += p[1], b += p[2], a += p[3];
            const uint32_t run[4] = {r, g, b, a};
            for (int c = 0; c < 4; ++c)
                acc[c] = uint64_t(run[c]) * uint32_t(width_) + uint64_t(first[c]) * span.firstWeight +
                         uint64_t(last[c]) * span.lastWeight;
        }
    } else {
        std::fill(row_.begin(), row_.end(), 0);
        for (int x = 0; x < sourceWidth_; ++x) {
            const uint8_t* p = rgba + size_t(x) * 4;
            for (uint32_t s = columnStart_[size_t(x)]; s < columnStart_[size_t(x) + 1]; ++s) {
                uint64_t* acc = &row_[size_t(columnShares_[s].target) * 4];
                const uint32_t w = columnShares_[s].weight;
                acc[0] += uint64_t(p[0]) * w;
                acc[1] += uint64_t(p[1]) * w;
                acc[2] += uint64_t(p[2]) * w;
                acc[3] += uint64_t(p[3]) * w;
            }
        }
    }
    // The same unit split as for columns, done row by row: this source row
    // covers output rows from nextRow_ on, and all but possibly the last of
    // them are complete once it is added.
    const int64_t begin = int64_t(sourceRow_) * height_, end = begin + height_;
    const int64_t from = sourceHeight_;
    for (int64_t o = nextRow_; o < height_ && o * from < end; ++o) {
        const int64_t overlap = std::min(end, (o + 1) * from) - std::max(begin, o * from);
        for (size_t i = 0; i < pending_.size(); ++i) pending_[i] += row_[i] * uint64_t(overlap);
        if ((o + 1) * from > end) break;
        uint8_t* target = out_ + size_t(o) * size_t(width_) * 4;
        for (size_t i = 0; i < pending_.size(); ++i) {
            target[i] = uint8_t((pending_[i] + divisor_ / 2) / divisor_);
            pending_[i] = 0;
        }
        nextRow_ = int(o) + 1;
    }
    ++sourceRow_;
}

std::vector<uint8_t> AreaAverager::resize(const Image& image, int width, int height) {
    std::vector<uint8_t> out(size_t(width) * size_t(height) * 4);
    AreaAverager averager(image.pixelWidth(), image.pixelHeight(), width, height, out.data());
    const uint8_t* pixels = image.pixels().data();
    for (int y = 0; y < image.pixelHeight(); ++y) averager.addRow(pixels + size_t(y) * image.bytesPerRow());
    return out;
}

} // namespace gfx
