#pragma once
// Resizes pixels to premultiplied RGBA by the exact area average: each output
// pixel is the mean of the source area it covers, every source pixel weighted
// by the share of it that falls inside, in integer arithmetic, rounded to
// nearest. A uniform image keeps its exact bytes and an image resized to its
// own size comes back unchanged.
//
// Rows are fed top to bottom, one at a time, and each output row is written
// as soon as the last source row it needs has arrived, so a decoder can reduce
// while it reads and never hold the source at full size. Rows may come as
// opaque RGB or straight RGBA: they are widened or premultiplied while they
// are summed, exactly as if that had been done first. Not thread-safe; one
// instance per image.
#include "platform/graphics/Image.h"
#include "platform/graphics/PixelRows.h"

#include <cstdint>
#include <vector>

namespace gfx {

class AreaAverager {
  public:
    // All sides must be positive. `out` must hold width × height × 4 bytes and
    // outlive the averager; rows of it are written as they complete.
    AreaAverager(int sourceWidth, int sourceHeight, int width, int height, uint8_t* out,
                 PixelLayout layout = PixelLayout::Premultiplied);

    // One source row of sourceWidth pixels in the layout given; rows past sourceHeight are ignored.
    void addRow(const uint8_t* row);
    bool finished() const { return sourceRow_ == sourceHeight_; }

    // The whole image resized to width × height (width × height × 4 bytes).
    static std::vector<uint8_t> resize(const Image& image, int width, int height);

  private:
    struct Share {
        int target;
        uint32_t weight;
    };
    static void shares(int from, int to, std::vector<uint32_t>& starts, std::vector<Share>& list);

    // Adds the row's pixels from `fromPixel` on to the sums of whole rows.
    void addWholeRow(const uint8_t* row, size_t fromPixel = 0);
    // Adds the last source row of output row `outputRow` and writes that row, summing and
    // dividing in one pass where halving or quartering allows it; false, with nothing done,
    // where not.
    bool addLastRowAndWrite(const uint8_t* row, int outputRow);
    // The row as premultiplied RGBA: itself, or converted into converted_.
    const uint8_t* premultipliedRow(const uint8_t* row);
    // Averages whole_ across into pending_ and starts it again.
    void flushWholeRows();
    // across_ = `columns` (per source column, four channel sums) averaged across, in units.
    template <typename Sum> void averageAcross(const Sum* columns);
    void addAcross(uint64_t units);
    // Divides the gathered sums into output row `row` and starts the next.
    void writeRow(int row);
    // The same straight from whole_, for a reduction by a whole factor across.
    void writeWholeFactorRow(uint8_t* target);
    // Its output pixels from `done` on.
    void writeWholeFactorPixels(uint8_t* target, size_t done);
    // Its first output pixels, for a halving or quartering with sums that fit 16 bits; answers
    // how many it wrote.
    size_t writeHalvedOrQuarteredPixels(uint8_t* target);

    int sourceWidth_, sourceHeight_, width_, height_;
    uint8_t* out_;
    PixelLayout layout_;
    std::vector<uint8_t> converted_; // one row as premultiplied RGBA, for rows of other layouts
    int sourceRow_ = 0;
    int nextRow_ = 0; // the first output row not written yet

    // Source rows that lie wholly inside the output row being gathered (the
    // common case when reducing) are summed down, per source column and
    // channel, unweighted and in 16 bits, which takes many bytes per step; they
    // are averaged across once, when the output row is done or before their sum
    // could overflow. A row that straddles output rows is averaged across at
    // once and added to each of them by its share.
    std::vector<uint16_t> whole_;
    uint32_t wholeRows_ = 0;
    std::vector<uint64_t> across_;  // output width × 4, in units
    std::vector<uint64_t> pending_; // the output row being gathered, in units, not yet divided
    bool pendingUsed_ = false;      // whether anything was added to it since it was last written

    // Across, when reducing: per output column, the source columns [start, stop)
    // it covers and the units it takes of the first and the last of them.
    struct Span {
        uint32_t start, stop, firstWeight, lastWeight;
    };
    std::vector<Span> spans_;
    // Otherwise, per source column, the output columns it overlaps and by how much.
    std::vector<uint32_t> columnStart_;
    std::vector<Share> columnShares_;

    // Lengths in units: a source column, an output column, a source row, an output row.
    uint64_t columnUnits_, outputColumnUnits_, rowUnits_, outputRowUnits_;
    uint64_t divisor_; // the units in one output pixel
    uint64_t halfDivisor_;
    double reciprocal_; // of divisor_, for dividing without a division per byte
    bool wholeFactorFitsWords_;
    int divisorShift_; // log2 of the divisor when a whole row weighs one unit and that is exact, else -1
};

} // namespace gfx
