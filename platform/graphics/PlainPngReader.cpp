#include "platform/graphics/PlainPngReader.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <isa-l/igzip_lib.h>
#include <libdeflate.h>
#include <mutex>
#include <system_error>
#include <thread>
#include <tuple>

#include "platform/graphics/Image.h"
#include "platform/graphics/SimdDispatch.h"
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace gfx {

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

uint32_t bigEndian(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

constexpr uint32_t tag(const char (&name)[5]) {
    return uint32_t(uint8_t(name[0])) << 24 | uint32_t(uint8_t(name[1])) << 16 |
           uint32_t(uint8_t(name[2])) << 8 | uint32_t(uint8_t(name[3]));
}

bool isLetter(uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Whether the CRC after the chunk at `chunk` (its length, type and data in bounds) is right.
bool crcRight(const uint8_t* chunk) {
    const size_t length = bigEndian(chunk);
    return libdeflate_crc32(0, chunk + 4, 4 + length) == bigEndian(chunk + 8 + length);
}

struct DecompressorDeleter {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// ---- unfiltering from `in` into `out`, `prev` being the row above already unfiltered ----
// Every row buffer has kSlack bytes after it, so a three-byte pixel can be read and written as
// four bytes: the extra byte written is the next pixel's, written again after it.

#if defined(__x86_64__)
// Sub on four-byte pixels under AVX2, eight a step: the running sum within each half of the
// register, the lower half's last pixel added to the upper half, then the carry as below.
// Answers how many bytes it unfiltered.
__attribute__((target("avx2"))) size_t unfilterSubAvx2(const uint8_t* in, uint8_t* out, size_t n) {
    const __m256i last = _mm256_set1_epi32(7);
    __m256i carry = _mm256_setzero_si256();
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        x = _mm256_add_epi8(x, _mm256_slli_si256(x, 4));
        x = _mm256_add_epi8(x, _mm256_slli_si256(x, 8));
        x = _mm256_add_epi8(
            x, _mm256_permute2x128_si256(_mm256_shuffle_epi32(x, _MM_SHUFFLE(3, 3, 3, 3)), x, 0x08));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_add_epi8(x, carry));
        carry = _mm256_add_epi8(carry, _mm256_permutevar8x32_epi32(x, last));
    }
    return i;
}

__attribute__((target("avx2"))) size_t unfilterUpAvx2(const uint8_t* in, const uint8_t* prev, uint8_t* out,
                                                      size_t n) {
    size_t i = 0;
    for (; i + 32 <= n; i += 32)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_add_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i)),
                                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(prev + i))));
    return i;
}
#endif

void unfilterSub(const uint8_t* in, uint8_t* out, size_t n, size_t bpp) {
    size_t i = 0;
#if defined(__SSE2__)
    // Four pixels at a time: a running sum across the register in two shifted adds, plus the
    // last pixel of the block before. That carry grows by the block's own sum, found beside it,
    // so one add a block is all that waits for the block before.
    if (bpp == 4) {
#if defined(__x86_64__)
        if (useAvx2())
            i = unfilterSubAvx2(in, out, n);
#endif
        int32_t left = 0;
        if (i > 0)
            std::memcpy(&left, out + i - 4, 4);
        __m128i carry = _mm_set1_epi32(left);
        for (; i + 16 <= n; i += 16) {
            __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
            x = _mm_add_epi8(x, _mm_slli_si128(x, 4));
            x = _mm_add_epi8(x, _mm_slli_si128(x, 8));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_add_epi8(x, carry));
            carry = _mm_add_epi8(carry, _mm_shuffle_epi32(x, _MM_SHUFFLE(3, 3, 3, 3)));
        }
    }
#endif
    for (; i < std::min(bpp, n); ++i)
        out[i] = in[i];
    for (; i < n; ++i)
        out[i] = uint8_t(in[i] + out[i - bpp]);
}

void unfilterUp(const uint8_t* in, const uint8_t* prev, uint8_t* out, size_t n) {
    size_t i = 0;
#if defined(__x86_64__)
    if (useAvx2())
        i = unfilterUpAvx2(in, prev, out, n);
#endif
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_add_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)),
                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(prev + i))));
#endif
    for (; i < n; ++i)
        out[i] = uint8_t(in[i] + prev[i]);
}

#if defined(__SSE2__)
// One pixel in the low lanes of a register, read as four bytes whatever its size (the slack
// makes that safe), and written back the same way.
__m128i loadPixel(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return _mm_cvtsi32_si128(v);
}
void storePixel(uint8_t* p, __m128i x) {
    const int32_t v = _mm_cvtsi128_si32(x);
    std::memcpy(p, &v, 4);
}

// Each pixel depends on the one to its left, so these go a pixel at a time, all its channels
// at once; bytes past the pixel's own in a register only ever hold garbage of their own lanes.
template <size_t bpp>
[[gnu::always_inline]] inline void averagePixels(const uint8_t* in, const uint8_t* prev, uint8_t* out,
                                                 size_t n) {
    // (a + b) >> 1 is ~avg(~a, ~b), avg rounding up; so with the left pixel kept complemented,
    // ~left' = ~(x + ~avg(~left, ~above)) = avg(~left, ~above) - x: two steps from one pixel to
    // the next, where the plain form takes four.
    const __m128i ones = _mm_set1_epi8(-1);
    __m128i notLeft = ones;
    for (size_t i = 0; i < n; i += bpp) {
        const __m128i notAbove = _mm_xor_si128(loadPixel(prev + i), ones);
        notLeft = _mm_sub_epi8(_mm_avg_epu8(notLeft, notAbove), loadPixel(in + i));
        storePixel(out + i, _mm_xor_si128(notLeft, ones));
    }
}
// Also built for AVX2, whose three-operand forms spare the loop its register copies: the
// Average filter is most of what a photograph's rows cost after inflating.
#if defined(__x86_64__)
template <size_t bpp>
__attribute__((target("avx2"))) void averagePixelsAvx2(const uint8_t* in, const uint8_t* prev, uint8_t* out,
                                                       size_t n) {
    averagePixels<bpp>(in, prev, out, n);
}
#endif

__m128i absolute(__m128i x) {
    return _mm_max_epi16(x, _mm_sub_epi16(_mm_setzero_si128(), x));
}
__m128i choose(__m128i mask, __m128i yes, __m128i no) {
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

void paethPixels(const uint8_t* in, const uint8_t* prev, uint8_t* out, size_t n, size_t bpp) {
    const __m128i zero = _mm_setzero_si128();
    __m128i a = zero, c = zero; // left and upper left, one channel per 16-bit lane
    for (size_t i = 0; i < n; i += bpp) {
        const __m128i b = _mm_unpacklo_epi8(loadPixel(prev + i), zero);
        const __m128i bc = _mm_sub_epi16(b, c), ac = _mm_sub_epi16(a, c);
        const __m128i pa = absolute(bc), pb = absolute(ac), pc = absolute(_mm_add_epi16(bc, ac));
        // a when pa ≤ pb and pa ≤ pc, else b when pb ≤ pc, else c.
        const __m128i notA = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
        const __m128i predictor = choose(notA, choose(_mm_cmpgt_epi16(pb, pc), c, b), a);
        const __m128i pixel = _mm_add_epi8(loadPixel(in + i), _mm_packus_epi16(predictor, predictor));
        storePixel(out + i, pixel);
        a = _mm_unpacklo_epi8(pixel, zero);
        c = b;
    }
}
#endif

void unfilterAverage(const uint8_t* in, const uint8_t* prev, uint8_t* out, size_t n, size_t bpp) {
#if defined(__SSE2__)
    if (bpp == 3 || bpp == 4) {
#if defined(__x86_64__)
        if (useAvx2())
            return bpp == 3 ? averagePixelsAvx2<3>(in, prev, out, n) : averagePixelsAvx2<4>(in, prev, out, n);
#endif
        return bpp == 3 ? averagePixels<3>(in, prev, out, n) : averagePixels<4>(in, prev, out, n);
    }
#endif
    for (size_t i = 0; i < bpp; ++i)
        out[i] = uint8_t(in[i] + (prev[i] >> 1));
    for (size_t i = bpp; i < n; ++i)
        out[i] = uint8_t(in[i] + ((unsigned(out[i - bpp]) + prev[i]) >> 1));
}

void unfilterPaeth(const uint8_t* in, const uint8_t* prev, uint8_t* out, size_t n, size_t bpp) {
#if defined(__SSE2__)
    if (bpp == 3 || bpp == 4)
        return paethPixels(in, prev, out, n, bpp);
#endif
    // Left of the first pixel everything is zero, so the predictor is the byte above.
    for (size_t i = 0; i < bpp; ++i)
        out[i] = uint8_t(in[i] + prev[i]);
    for (size_t i = bpp; i < n; ++i) {
        const int a = out[i - bpp], b = prev[i], c = prev[i - bpp];
        const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
        const int predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
        out[i] = uint8_t(in[i] + predictor);
    }
}

} // namespace

// Inflates the rows into blocks of whole rows on a thread of its own, each handed to the reader
// once full; the reader hands each back when it has read it. The stream's end (nothing after it)
// is checked once the rows are out. The thread only inflates: it reads the zlib wrapper itself
// and leaves the Adler-32 to the reader, which sums each block as it takes it. Without a thread
// (none could be started) the reader's own calls inflate each block as it asks for it.
class PlainPngReader::Inflation {
  public:
    Inflation(std::vector<std::span<const uint8_t>> idat, size_t stride, uint32_t height)
        : idat_(std::move(idat)), blockBytes_(std::max<size_t>(1, kBlockBytes / stride) * stride),
          left_(size_t(height) * stride) {
        isal_inflate_init(&z_);
        z_.crc_flag = ISAL_DEFLATE; // the bare deflate data: no checksum summed on this thread
        for (size_t i = 0; i < kInflatedBlocks; ++i) {
            // Not cleared: every byte is inflated before it is read, but for the slack.
            blocks_.push_back(std::make_unique_for_overwrite<uint8_t[]>(blockBytes_ + kSlack));
            std::memset(blocks_.back().get() + blockBytes_, 0, kSlack);
            free_.push_back(blocks_.back().get());
        }
        try {
            thread_ = std::thread([this] { inflateAll(); });
        } catch (const std::system_error&) {
            // Read on the caller's thread instead.
        }
    }
    ~Inflation() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }

    // The next block of rows (its size in `bytes`), handing back the one before; null once the
    // rows are out or the stream turned out wrong.
    const uint8_t* nextBlock(size_t& bytes) {
        std::unique_lock lock(mutex_);
        if (lent_) {
            free_.push_back(lent_);
            lent_ = nullptr;
            changed_.notify_all();
        }
        if (!thread_.joinable() && full_.empty() && !finished_) {
            lock.unlock();
            inflateBlock();
            lock.lock();
        }
        changed_.wait(lock, [this] { return !full_.empty() || finished_; });
        if (full_.empty())
            return nullptr;
        std::tie(lent_, bytes) = full_.front();
        full_.pop_front();
        return lent_;
    }
    // After the last row: whether the stream ended there, all of it read, its checksum `summed`.
    bool endedRight(uint32_t summed) {
        if (!thread_.joinable())
            inflateAll();
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return finished_; });
        return endedRight_ && checksum_ == summed;
    }

  private:
    void inflateAll() {
        while (inflateBlock()) {
        }
    }
    // Inflates the next block into a free one, or checks the stream's end after the last;
    // false when nothing is left to do.
    bool inflateBlock() {
        uint8_t* block = nullptr;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return stop_ || finished_ || !free_.empty(); });
            if (stop_ || finished_)
                return false;
            if (left_ > 0) {
                block = free_.back();
                free_.pop_back();
            }
        }
        if (!block) {
            const bool right = streamEnds();
            std::lock_guard lock(mutex_);
            endedRight_ = right;
            finished_ = true;
            changed_.notify_all();
            return false;
        }
        const size_t bytes = std::min(blockBytes_, left_);
        const bool whole = inflateInto(block, bytes);
        std::lock_guard lock(mutex_);
        if (whole) {
            left_ -= bytes;
            full_.emplace_back(block, bytes);
        } else {
            free_.push_back(block);
            finished_ = true;
        }
        changed_.notify_all();
        return whole;
    }
    // The zlib wrapper's two bytes before the deflate data: deflate, a window of at most 32 KB,
    // no preset dictionary, the check bits right.
    bool readHeader() {
        uint8_t header[2];
        if (!takeInput(header, 2))
            return false;
        return (header[0] & 0x0F) == 8 && header[0] >> 4 <= 7 && (header[0] << 8 | header[1]) % 31 == 0 &&
               !(header[1] & 0x20);
    }
    // The next `n` bytes of the stream past what the inflater took; false if it ends first.
    bool takeInput(uint8_t* out, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            if (z_.avail_in == 0 && !feedNextChunk())
                return false;
            out[i] = *z_.next_in++;
            --z_.avail_in;
        }
        return true;
    }
    // Hands the inflater the next IDAT chunk; false after the last.
    bool feedNextChunk() {
        if (nextChunk_ == idat_.size())
            return false;
        const auto part = idat_[nextChunk_++];
        z_.next_in = const_cast<uint8_t*>(part.data());
        z_.avail_in = uint32_t(part.size());
        return true;
    }
    // Exactly `bytes` of rows into `out`; false if the stream cannot give them.
    bool inflateInto(uint8_t* out, size_t bytes) {
        if (!headerRead_ && !(headerRead_ = readHeader()))
            return false;
        size_t produced = 0;
        while (produced < bytes) {
            if (z_.block_state == ISAL_BLOCK_FINISH)
                return false;
            if (z_.avail_in == 0 && !feedNextChunk())
                return false;
            const uint32_t inBefore = z_.avail_in;
            z_.next_out = out + produced;
            z_.avail_out = uint32_t(bytes - produced);
            const int result = isal_inflate(&z_);
            if (result < 0 || result == ISAL_NEED_DICT)
                return false;
            const size_t now = size_t(z_.next_out - (out + produced));
            produced += now;
            if (now == 0 && z_.avail_in == inBefore && z_.block_state != ISAL_BLOCK_FINISH)
                return false;
        }
        return true;
    }
    // After the rows: the deflate data end, then the Adler-32 (kept in checksum_), nothing after.
    bool streamEnds() {
        uint8_t scratch[64];
        while (z_.block_state != ISAL_BLOCK_FINISH) {
            if (z_.avail_in == 0 && !feedNextChunk())
                return false;
            const uint32_t inBefore = z_.avail_in;
            z_.next_out = scratch;
            z_.avail_out = sizeof scratch;
            const int result = isal_inflate(&z_);
            if (result < 0 || result == ISAL_NEED_DICT || z_.next_out != scratch)
                return false;
            if (z_.avail_in == inBefore && z_.block_state != ISAL_BLOCK_FINISH)
                return false;
        }
        // The inflater has read ahead into its bit buffer: past the padding to a whole byte, the
        // bytes there are the checksum's first, and the rest are still to come.
        if (z_.read_in_length < 0 || z_.tmp_in_size != 0)
            return false;
        uint8_t check[4];
        size_t held = size_t(z_.read_in_length) / 8;
        if (held > sizeof check)
            return false;
        uint64_t bits = z_.read_in >> (z_.read_in_length % 8);
        for (size_t i = 0; i < held; ++i, bits >>= 8)
            check[i] = uint8_t(bits);
        if (!takeInput(check + held, sizeof check - held))
            return false;
        checksum_ = bigEndian(check);
        return z_.avail_in == 0 && nextChunk_ == idat_.size();
    }

    // The inflater's side: only the thread inflating touches these.
    std::vector<std::span<const uint8_t>> idat_;
    size_t nextChunk_ = 0;
    bool headerRead_ = false;
    inflate_state z_{};
    const size_t blockBytes_;
    // Shared, under the mutex.
    std::mutex mutex_;
    std::condition_variable changed_;
    size_t left_; // bytes of rows not yet inflated
    std::vector<std::unique_ptr<uint8_t[]>> blocks_;
    std::vector<uint8_t*> free_;
    std::deque<std::pair<uint8_t*, size_t>> full_;
    uint8_t* lent_ = nullptr; // the block the reader reads now
    bool finished_ = false, endedRight_ = false, stop_ = false;
    uint32_t checksum_ = 0; // the stream's own, read after its data
    std::thread thread_;
};

PlainPngReader::PlainPngReader(uint32_t width, uint32_t height, int channels,
                               std::vector<std::span<const uint8_t>> idat)
    : width_(width), height_(height), channels_(channels), stride_(1 + size_t(width) * size_t(channels)),
      idat_(std::move(idat)), rows_(2 * (stride_ - 1 + kSlack), 0),
      above_(rows_.data() + stride_ - 1 + kSlack) {}

bool PlainPngReader::inflateWhole() {
    // libdeflate takes the stream whole: one IDAT is inflated where it lies, several are joined.
    std::vector<uint8_t> joined;
    std::span<const uint8_t> stream = idat_.front();
    if (idat_.size() > 1) {
        size_t length = 0;
        for (auto part : idat_)
            length += part.size();
        joined.reserve(length);
        for (auto part : idat_)
            joined.insert(joined.end(), part.begin(), part.end());
        stream = joined;
    }
    std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> inflater(libdeflate_alloc_decompressor());
    const size_t total = size_t(height_) * stride_;
    allocateWindow(total);
    size_t consumed = 0, produced = 0;
    if (!inflater ||
        libdeflate_zlib_decompress_ex(inflater.get(), stream.data(), stream.size(), window_.get(), total,
                                      &consumed, &produced) != LIBDEFLATE_SUCCESS ||
        consumed != stream.size() || produced != total)
        return false;
    inflated_ = window_.get();
    end_ = total;
    return true;
}

PlainPngReader::PlainPngReader(PlainPngReader&&) noexcept = default;
PlainPngReader::~PlainPngReader() = default;

std::optional<PlainPngReader> PlainPngReader::open(std::span<const uint8_t> bytes) {
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0)
        return std::nullopt;

    uint32_t width = 0, height = 0;
    int channels = 0;
    std::vector<std::span<const uint8_t>> idat;
    // A large file's pixel data are checked while its rows start to inflate (chunk type, data
    // and CRC each), so the inflating need not wait for that pass over the file.
    std::vector<const uint8_t*> unchecked;
    bool streamed = false;
    enum { BeforeData, InData, AfterData } stage = BeforeData;
    bool sawHeader = false, sawEnd = false;
    for (size_t at = 8; at < bytes.size();) {
        if (sawEnd || bytes.size() - at < 12)
            return std::nullopt;
        const uint8_t* chunk = bytes.data() + at;
        const uint32_t length = bigEndian(chunk);
        if (length > 0x7FFFFFFFu || bytes.size() - at - 12 < length)
            return std::nullopt;
        if (!std::all_of(chunk + 4, chunk + 8, isLetter))
            return std::nullopt;
        const uint32_t type = bigEndian(chunk + 4);
        if (streamed && type == tag("IDAT"))
            unchecked.push_back(chunk);
        else if (!crcRight(chunk))
            return std::nullopt;
        const uint8_t* data = chunk + 8;
        at += 12 + size_t(length);

        if (!sawHeader) {
            // Width, height, bit depth, colour type, compression, filter method, interlace.
            if (type != tag("IHDR") || length != 13)
                return std::nullopt;
            width = bigEndian(data);
            height = bigEndian(data + 4);
            if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide)
                return std::nullopt;
            if (data[8] != 8 || (data[9] != 2 && data[9] != 6) || data[10] != 0 || data[11] != 0 ||
                data[12] != 0)
                return std::nullopt;
            channels = data[9] == 2 ? 3 : 4;
            streamed = size_t(height) * (1 + size_t(width) * size_t(channels)) > kWholeInflateBytes;
            sawHeader = true;
        } else if (type == tag("IDAT")) {
            if (stage == AfterData || length > kMaxIdatChunkBytes)
                return std::nullopt;
            stage = InData;
            idat.emplace_back(data, length);
        } else {
            if (stage == InData)
                stage = AfterData;
            const bool critical = !(chunk[4] & 0x20);
            if (type == tag("IEND")) {
                if (length != 0 || idat.empty())
                    return std::nullopt;
                sawEnd = true;
            } else if (critical || type == tag("tRNS")) {
                return std::nullopt;
            }
        }
    }
    if (!sawEnd)
        return std::nullopt;

    if (uint64_t(width) * height > Image::kMaxPixels)
        return std::nullopt;
    const size_t stride = 1 + size_t(width) * size_t(channels);
    const size_t total = size_t(height) * stride;
    // Deflate packs at most 258 bytes into a little under two bits (about 1032 to 1), so data
    // that claims more than that cannot hold the image: a tiny file naming a huge one is
    // declined before anything is inflated.
    size_t compressed = 0;
    for (auto part : idat)
        compressed += part.size();
    if (total / 1032 > compressed + 64)
        return std::nullopt;
    PlainPngReader reader(width, height, channels, std::move(idat));
    if (!streamed) {
        if (!reader.inflateWhole())
            return std::nullopt;
    } else {
        reader.inflation_ = std::make_unique<Inflation>(std::move(reader.idat_), reader.stride_, height);
        if (!std::all_of(unchecked.begin(), unchecked.end(), crcRight))
            return std::nullopt;
    }
    return reader;
}

bool PlainPngReader::fill(size_t want) {
    if (end_ - begin_ >= want)
        return true;
    if (!inflation_ || end_ != begin_)
        return false; // inflated whole, there is no more; blocks hold whole rows
    size_t bytes = 0;
    inflated_ = inflation_->nextBlock(bytes);
    if (inflated_)
        adler_ = libdeflate_adler32(adler_, inflated_, bytes);
    begin_ = 0;
    end_ = inflated_ ? bytes : 0;
    return end_ >= want;
}

bool PlainPngReader::finish() {
    if (end_ != begin_)
        return false; // more data than the rows
    // Inflated whole, libdeflate saw the stream end where the rows did.
    return !inflation_ || inflation_->endedRight(adler_);
}

const uint8_t* PlainPngReader::readRow() {
    if (failed_ || next_ >= height_)
        return nullptr;
    if (!fill(stride_)) {
        failed_ = true;
        return nullptr;
    }
    const uint8_t* row = inflated_ + begin_;
    begin_ += stride_;
    // The rows alternate between two buffers, so the one written is never the row above (which
    // may also lie in the window).
    const size_t n = stride_ - 1, bpp = size_t(channels_), rowBytes = n + kSlack;
    uint8_t* out = rows_.data() + (next_ & 1) * rowBytes;
    const uint8_t* prev = above_;
    const uint8_t* in = row + 1;
    const uint8_t* unfiltered = out;
    switch (row[0]) {
    case 0:
        // Inflated whole, the window keeps every row until the reader goes, and the next row or
        // the window's slack follows each: a row without a filter is handed over where it lies.
        // Streamed, the block goes back to the inflating thread, so the row is copied.
        if (inflation_)
            std::memcpy(out, in, n);
        else
            unfiltered = in;
        break;
    case 1:
        unfilterSub(in, out, n, bpp);
        break;
    case 2:
        unfilterUp(in, prev, out, n);
        break;
    case 3:
        unfilterAverage(in, prev, out, n, bpp);
        break;
    case 4:
        unfilterPaeth(in, prev, out, n, bpp);
        break;
    default:
        failed_ = true;
        return nullptr;
    }
    above_ = unfiltered;
    if (++next_ == height_ && !finish()) {
        failed_ = true;
        return nullptr;
    }
    return unfiltered;
}

void PlainPngReader::allocateWindow(size_t bytes) {
    // Not cleared: every byte is inflated before it is read, but for the slack.
    window_ = std::make_unique_for_overwrite<uint8_t[]>(bytes + kSlack);
    std::memset(window_.get() + bytes, 0, kSlack);
    windowBytes_ = bytes;
}

} // namespace gfx
