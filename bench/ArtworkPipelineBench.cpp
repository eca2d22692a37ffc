// The song change per demo artwork: bytes to the displayable image (no larger than the artwork
// view at the screen's scale) and its colour scheme, and bytes to the 32 × 32 scheme alone, each
// beside the floor for the same file in the same run: one libjpeg decode straight to the DCT
// scale the view needs, or one plain libpng decode (a PNG has no cheaper way to its pixels).
//
// The files are the ones the build draws into the device tree (TUNELET_DEVICE_ROOT overrides)
// and the high-entropy JPEG it writes beside the benchmarks.
#include "RatioReporter.h"
#include "StagedDeviceRoot.h"
#include "media/QVMediaViewController.h"
#include "platform/graphics/ImageDecoder.h"
#include "platform/graphics/PlainPngReader.h"
#include "platform/ui/Screen.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <isa-l/igzip_lib.h>
#include <iterator>
#include <jpeglib.h>
#include <libdeflate.h>
#include <memory>
#include <optional>
#include <png.h>
#include <string>
#include <vector>

namespace {

// The artwork view is 170 points square.
constexpr double kArtworkPoints = 170;

struct Artwork {
    std::string file;
    std::vector<uint8_t> bytes;
};

std::filesystem::path demoFolder() {
    return stagedDeviceRoot() / "Library/Tunelet/DemoTracks";
}

// 600, 1500 and 3000 px JPEGs, a 1500 px PNG and a transparent 800 px PNG from the demo tracks,
// the build's high-entropy 3000 px JPEG and its 3000, 6000 and 8000 px PNGs.
std::vector<std::filesystem::path> files() {
    const std::filesystem::path demo = demoFolder(), bench = TL_BENCH_FOLDER;
    return {demo / "tide.jpg",       demo / "paper.jpg",      demo / "dusk.jpg",
            TL_GRAIN_ARTWORK,        demo / "mosaic.png",     demo / "halo.png",
            bench / "field3000.png", bench / "field6000.png", bench / "field8000.png"};
}

std::vector<Artwork>& artworks() {
    static std::vector<Artwork> all = [] {
        std::vector<Artwork> loaded;
        for (const auto& path : files()) {
            std::ifstream in(path, std::ios::binary);
            std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
            if (bytes.empty())
                std::fprintf(stderr, "artwork bench: cannot read %s\n", path.c_str());
            loaded.push_back({path.filename().string(), std::move(bytes)});
        }
        return loaded;
    }();
    return all;
}

double displaySide() {
    return kArtworkPoints * ui::Screen::main().scale();
}

// libjpeg with its default error handling: the demo files are ours and well formed.
size_t dctScaledJpegDecode(const std::vector<uint8_t>& bytes, double side) {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_RGBA;
    info.scale_denom = 8;
    for (info.scale_num = 1; info.scale_num < 8; ++info.scale_num) {
        jpeg_calc_output_dimensions(&info);
        if (info.output_width >= side && info.output_height >= side)
            break;
    }
    jpeg_start_decompress(&info);
    std::vector<uint8_t> pixels(size_t(info.output_width) * info.output_height * 4);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels.data() + size_t(info.output_scanline) * info.output_width * 4;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return pixels.size();
}

size_t plainPngDecode(const std::vector<uint8_t>& bytes) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return 0;
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
    return pixels.size();
}

// A PNG's pixel data joined from its IDAT chunks (the demo files are ours and well formed).
std::vector<uint8_t> pixelData(const std::vector<uint8_t>& png) {
    std::vector<uint8_t> data;
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length =
            uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 | uint32_t(png[at + 2]) << 8 | png[at + 3];
        if (std::equal(png.begin() + long(at) + 4, png.begin() + long(at) + 8, "IDAT"))
            data.insert(data.end(), png.begin() + long(at) + 8, png.begin() + long(at) + 8 + length);
        at += 12 + length;
    }
    return data;
}

// The PNG's pixel data inflated as the reader inflates it and nothing else: no unfiltering, no
// pixels. Small images whole by libdeflate, larger ones by ISA-L a window at a time. What any
// reading of the file by that inflater must at least cost.
void InflateFloor(benchmark::State& state, const Artwork* artwork) {
    const std::vector<uint8_t> data = pixelData(artwork->bytes);
    const std::optional<gfx::PlainPngReader> reader = gfx::PlainPngReader::open(artwork->bytes);
    if (!reader) {
        state.SkipWithError("not a file the fast reader takes");
        return;
    }
    const size_t rows =
        size_t(reader->height()) * (1 + size_t(reader->width()) * gfx::bytesPerPixel(reader->layout()));
    if (rows <= gfx::PlainPngReader::kWholeInflateBytes) {
        std::vector<uint8_t> out(rows);
        libdeflate_decompressor* whole = libdeflate_alloc_decompressor();
        for (auto _ : state) {
            libdeflate_zlib_decompress(whole, data.data(), data.size(), out.data(), out.size(), nullptr);
            benchmark::DoNotOptimize(out.data());
        }
        libdeflate_free_decompressor(whole);
        return;
    }
    std::vector<uint8_t> window(gfx::PlainPngReader::kBlockBytes);
    auto inflater = std::make_unique<inflate_state>();
    for (auto _ : state) {
        isal_inflate_init(inflater.get());
        inflater->crc_flag = ISAL_ZLIB;
        inflater->next_in = const_cast<uint8_t*>(data.data());
        inflater->avail_in = uint32_t(data.size());
        size_t produced = 0;
        while (inflater->block_state != ISAL_BLOCK_FINISH) {
            inflater->next_out = window.data();
            inflater->avail_out = uint32_t(window.size());
            if (isal_inflate(inflater.get()) < 0) {
                state.SkipWithError("the pixel data do not inflate");
                return;
            }
            produced += size_t(inflater->next_out - window.data());
            if (inflater->next_out == window.data() && inflater->avail_in == 0)
                break;
        }
        benchmark::DoNotOptimize(produced);
    }
}

void Floor(benchmark::State& state, const Artwork* artwork) {
    const bool jpeg = gfx::ImageDecoder::sniff(artwork->bytes) == gfx::ImageDecoder::Format::Jpeg;
    for (auto _ : state)
        benchmark::DoNotOptimize(jpeg ? dctScaledJpegDecode(artwork->bytes, displaySide())
                                      : plainPngDecode(artwork->bytes));
}

// What a song change does: one decode for the artwork view, sampled for the scheme.
// The CPU time of every thread of the process, in seconds.
double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Beside its wall time, the CPU time of all its threads (a large PNG inflates on a second one)
// as the counter process_cpu_ms, per song change.
void SongChange(benchmark::State& state, const Artwork* artwork) {
    const double cpuBefore = processCpuSeconds();
    for (auto _ : state) {
        gfx::ImageRef image = QVMediaViewController::artworkFromData(artwork->bytes);
        benchmark::DoNotOptimize(QVMediaViewController::mainColoursInImage(image.get()));
    }
    state.counters["process_cpu_ms"] =
        benchmark::Counter((processCpuSeconds() - cpuBefore) * 1000, benchmark::Counter::kAvgIterations);
}

// Bytes to the 32 × 32 sample and its colours only: what the peers' resize to 32 × 32 does.
void SampleScheme(benchmark::State& state, const Artwork* artwork) {
    for (auto _ : state) {
        gfx::ImageRef sample = gfx::ImageDecoder::decode(artwork->bytes, {32, 32});
        benchmark::DoNotOptimize(QVMediaViewController::mainColoursInImage(sample.get()));
    }
}

} // namespace

int main(int argc, char** argv) {
    ui::Screen::main().setProfile(ui::DeviceProfile::Phone);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    for (const Artwork& artwork : artworks()) {
        if (artwork.bytes.empty())
            continue;
        const std::string& f = artwork.file;
        benchmark::RegisterBenchmark(("Floor/" + f).c_str(), Floor, &artwork)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("SongChange/" + f).c_str(), SongChange, &artwork)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("SampleScheme/" + f).c_str(), SampleScheme, &artwork)
            ->Unit(benchmark::kMillisecond);
        reporter.addRatio(f + ": song change / floor", "SongChange/" + f, "Floor/" + f);
        if (gfx::ImageDecoder::sniff(artwork.bytes) == gfx::ImageDecoder::Format::Png) {
            benchmark::RegisterBenchmark(("InflateFloor/" + f).c_str(), InflateFloor, &artwork)
                ->Unit(benchmark::kMillisecond);
            reporter.addRatio(f + ": song change / inflate floor", "SongChange/" + f, "InflateFloor/" + f);
        }
        reporter.addRatio(f + ": 32 x 32 scheme / floor", "SampleScheme/" + f, "Floor/" + f);
    }
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
