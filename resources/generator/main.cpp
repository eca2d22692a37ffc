// Writes every artwork the project ships into a staged device tree, or the
// bundle's icon alone at one size (the desktop's launcher icon):
//   artwork-generator <device root>
//   artwork-generator --icon PIXELS FILE
// Exits non-zero when any file could not be written.
#include "ArtworkPainter.h"
#include "ImageWriter.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// Parents are created as needed, and a folder that already exists is no error, so a second run
// into the same root passes. The error_code overload reports failure through its argument instead
// of throwing.
bool ensureFolder(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "artwork-generator: cannot create %s: %s\n", folder.c_str(),
                     error.message().c_str());
        return false;
    }
    return true;
}

// name.png, name@2x.png, name@3x.png for a square design of `points` points.
template <typename Paint>
bool writeScaled(const fs::path& folder, const std::string& name, int points, Paint paint) {
    bool ok = true;
    for (int scale = 1; scale <= 3; ++scale) {
        const std::string suffix = scale == 1 ? "" : "@" + std::to_string(scale) + "x";
        // The surface is a temporary that lives until the end of this statement, so the raw
        // pointer stays valid during the write. &= doesn't short-circuit: after a failure the
        // remaining scales are still written and ok stays false.
        ok &= ImageWriter::writePng(paint(points * scale).get(), folder / (name + suffix + ".png"));
    }
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--icon") {
        // atoi gives 0 for text that doesn't start with a number, which the range check then
        // rejects.
        const int pixels = std::atoi(argv[2]);
        if (pixels < 16 || pixels > 1024) {
            std::fprintf(stderr, "artwork-generator: an icon is 16 to 1024 pixels, not %s\n", argv[2]);
            return 2;
        }
        return ImageWriter::writePng(ArtworkPainter::icon(pixels).get(), argv[3]) ? 0 : 1;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: artwork-generator DEVICE-ROOT | --icon PIXELS FILE\n");
        return 2;
    }
    // The parts appended below have no leading slash; an absolute right-hand operand would replace
    // root and write into the running system.
    const fs::path root = argv[1];
    const fs::path artworks = root / "Library/Application Support/Tunelet";
    const fs::path bundle = root / "Library/PreferenceBundles/Tunelet12Prefs.bundle";
    const fs::path demo = root / "Library/Tunelet/DemoTracks";
    // Stops at the first folder that can't be made, before anything is painted.
    if (!ensureFolder(artworks) || !ensureFolder(bundle) || !ensureFolder(demo))
        return 1;

    bool ok = true;
    // The lambda fixes the dark flag, leaving the one-argument painter writeScaled calls, here
    // with 170, 340 and 510 pixels.
    ok &= writeScaled(artworks, "defaultArtworkDark", 170,
                      [](int px) { return ArtworkPainter::defaultArtwork(true, px); });
    ok &= writeScaled(artworks, "defaultArtworkLight", 170,
                      [](int px) { return ArtworkPainter::defaultArtwork(false, px); });
    ok &= writeScaled(bundle, "icon", 29, ArtworkPainter::icon);

    ok &= ImageWriter::writeJpeg(ArtworkPainter::nearBlack(600).get(), demo / "midnight.jpg", 90);
    ok &= ImageWriter::writeJpeg(ArtworkPainter::saturated(600).get(), demo / "shake.jpg", 90);
    ok &= ImageWriter::writeJpeg(ArtworkPainter::tide(600).get(), demo / "tide.jpg", 85);
    ok &= ImageWriter::writeJpeg(ArtworkPainter::nearWhite(1500).get(), demo / "paper.jpg", 85);
    ok &= ImageWriter::writeJpeg(ArtworkPainter::dusk(3000).get(), demo / "dusk.jpg", 85);
    // PNG is lossless, so the mosaic's colours stay distinct, and it keeps the halo's
    // transparency, which JPEG would drop.
    ok &= ImageWriter::writePng(ArtworkPainter::mosaic(1500).get(), demo / "mosaic.png");
    ok &= ImageWriter::writePng(ArtworkPainter::halo(800).get(), demo / "halo.png");
    return ok ? 0 : 1;
}
