/*
 * Checks drawing by reading pixels back as four premultiplied bytes in red, green, blue, alpha
 * order. The BitmapContext tests draw images into a byte buffer owned by the test and inspect that
 * buffer afterwards. The vector tests draw through the DrawingContext of a Canvas, whose helper
 * asks for the image again at every pixel it reads, and the ImageContext tests cover scale, size
 * limits and image lifetime. Colour, alpha, dash and transform carry over from call to call within
 * a test, so the order of calls decides the expected values.
 */
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/ImageContext.h"

#include <gtest/gtest.h>

using namespace gfx;

namespace {

using Pixel = std::array<uint8_t, 4>;

// The colour goes to Image::create as it stands, so a caller has to multiply by alpha first:
// half-transparent (200, 100, 50) is passed as {100, 50, 25, 128}.
ImageRef solidImage(int w, int h, Pixel premultiplied) {
    std::vector<uint8_t> rgba;
    for (int i = 0; i < w * h; ++i)
        rgba.insert(rgba.end(), premultiplied.begin(), premultiplied.end());
    return Image::create(w, h, rgba);
}

// A 20 × 20 point canvas at scale 1 for vector drawing checks.
struct Canvas {
    // Must stay declared before d, which is bound to this context's drawing() while the members
    // are initialised in order.
    ImageContext context{{20, 20}, 1};
    DrawingContext& d = context.drawing();
    Pixel at(int x, int y) {
        // Taking the image again on each call lets a test draw, check and draw more, with later
        // checks seeing the later drawing.
        image = context.image();
        return image->pixelAt(x, y);
    }
    ImageRef image;
};

const Pixel kClear = {0, 0, 0, 0};
const Pixel kRed = {255, 0, 0, 255};

} // namespace

TEST(GraphicsBitmapContext, WritesRedGreenBlueAlphaBytesPremultiplied) {
    // Opaque and half-transparent one-colour images, neither square nor 32 wide.
    for (Pixel colour : {Pixel{200, 100, 50, 255}, Pixel{100, 50, 25, 128}, Pixel{1, 2, 3, 4}}) {
        std::vector<uint8_t> buffer(32 * 32 * 4, 0);
        {
            // The inner block ends the context's life before the buffer is read.
            BitmapContext context(buffer.data(), 32, 32);
            ImageRef image = solidImage(97, 41, colour);
            context.drawImage(image.get(), {0, 0, 32, 32});
        }
        for (size_t i = 0; i < buffer.size(); i += 4)
            ASSERT_EQ((Pixel{buffer[i], buffer[i + 1], buffer[i + 2], buffer[i + 3]}), colour)
                << "pixel " << i / 4 << " of colour " << int(colour[0]);
    }
}

TEST(GraphicsBitmapContext, StretchesWithoutKeepingAspectAndKeepsTheBufferOutsideTheRect) {
    // Left half red, right half blue, 200 × 50: each half must land on its side.
    std::vector<uint8_t> rgba;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 200; ++x) {
            // The source is 200 pixels wide and the target 8, so each target column covers 25
            // source pixels and the colour changes between columns 3 and 4.
            Pixel p = x < 100 ? kRed : Pixel{0, 0, 255, 255};
            rgba.insert(rgba.end(), p.begin(), p.end());
        }
    ImageRef image = Image::create(200, 50, rgba);
    std::vector<uint8_t> buffer(8 * 8 * 4, 7); // prior content outside the rect stays
    {
        BitmapContext context(buffer.data(), 8, 8);
        context.drawImage(image.get(), {0, 0, 8, 4});
        context.drawImage(nullptr, {0, 4, 8, 4}); // absent: nothing
    }
    // Four bytes per pixel and eight pixels per row: (3, 6) starts at byte (6 * 8 + 3) * 4 = 204.
    auto px = [&](int x, int y) {
        return Pixel{buffer[(y * 8 + x) * 4], buffer[(y * 8 + x) * 4 + 1], buffer[(y * 8 + x) * 4 + 2],
                     buffer[(y * 8 + x) * 4 + 3]};
    };
    // Columns 3 and 4 touch the colour change, where resampling may blend red and blue, so the
    // checks stay one column away from it.
    for (int y = 0; y < 4; ++y) {
        EXPECT_EQ(px(0, y), kRed);
        EXPECT_EQ(px(2, y), kRed);
        EXPECT_EQ(px(5, y), (Pixel{0, 0, 255, 255}));
        EXPECT_EQ(px(7, y), (Pixel{0, 0, 255, 255}));
    }
    // Row 6 lies below the drawn rect and inside the rect given to the null image, so this one
    // pixel covers both cases.
    EXPECT_EQ(px(3, 6), (Pixel{7, 7, 7, 7}));
}

TEST(GraphicsBitmapContext, UnusableBufferDrawsNothing) {
    BitmapContext context(nullptr, 32, 32);
    ImageRef image = solidImage(4, 4, kRed);
    context.drawImage(image.get(), {0, 0, 32, 32});
    // A null buffer makes the context report width 0 although 32 was asked for.
    EXPECT_EQ(context.width(), 0);
}

TEST(GraphicsDrawing, FillsWithTheNonZeroRuleAndClampsAlpha) {
    Canvas c;
    c.d.setFillColor(Color::rgba(1, 0, 0));
    // Two nested squares wound the same way: non-zero fills the inner one too.
    for (double inset : {2.0, 6.0}) {
        // The squares span 2..18 and 6..14. At (10, 10) both wind the same way, giving a count of
        // 2, which the even-odd rule would leave empty.
        double lo = inset, hi = 20 - inset;
        c.d.moveTo({lo, lo});
        c.d.lineTo({hi, lo});
        c.d.lineTo({hi, hi});
        c.d.lineTo({lo, hi});
        c.d.closePath();
    }
    // Out-of-range alpha is clamped to 0..1 and not ignored: 1.6 reads back as 1, and -0.5 below
    // makes the blue fill invisible.
    c.d.setAlpha(1.6);
    EXPECT_EQ(c.d.alpha(), 1);
    c.d.fillPath();
    EXPECT_EQ(c.at(3, 3), kRed);
    EXPECT_EQ(c.at(10, 10), kRed);
    EXPECT_EQ(c.at(1, 1), kClear);
    EXPECT_EQ(c.at(18, 10), kClear);

    c.d.setAlpha(-0.5);
    c.d.setFillColor(Color::rgba(0, 0, 1));
    c.d.fillRect({0, 0, 20, 20});
    EXPECT_EQ(c.at(10, 10), kRed) << "alpha below 0 draws nothing";

    c.d.setAlpha(0.5);
    c.d.fillRect({0, 0, 2, 2});
    // Pixel (0, 0) is outside the red square, so blue lands on a clear pixel: 255 * 0.5 = 127.5
    // becomes 128 in both the blue and the alpha byte.
    EXPECT_EQ(c.at(0, 0), (Pixel{0, 0, 128, 128}));
}

TEST(GraphicsDrawing, DashedStrokeWithPhaseAndRoundCaps) {
    Canvas c;
    c.d.setStrokeColor(Color::black());
    c.d.setLineWidth(2);
    // 4 on, 4 off, starting 2 into the pattern: on for x 2..4, off 4..8, on 8..12, …
    c.d.setLineDash(2, {4, 4});
    c.d.moveTo({2, 5});
    c.d.lineTo({18, 5});
    c.d.strokePath();
    // The line is 2 wide around y = 5 and so covers rows 4 and 5 completely, which is why full
    // alpha can be expected. The last dash starts at x = 16 and is cut at 18.
    for (int x : {2, 3, 8, 11, 16})
        EXPECT_EQ(c.at(x, 4)[3], 255) << x;
    for (int x : {5, 6, 13, 14})
        EXPECT_EQ(c.at(x, 4)[3], 0) << x;

    // Round caps reach half the width past the end; butt caps do not.
    c.d.setLineDash(0, {});
    // The empty dash list set just before makes the line solid again; without it the old pattern
    // would still apply here.
    c.d.setLineWidth(4);
    c.d.setLineCap(LineCap::Round);
    c.d.moveTo({5, 15});
    c.d.lineTo({10, 15});
    c.d.strokePath();
    // The cap is a half circle of radius 2 around (10, 15). It covers about 0.91 of pixel (11,
    // 15), roughly 232 of 255, hence a threshold and not an exact value.
    EXPECT_GT(c.at(11, 15)[3], 200);
    EXPECT_EQ(c.at(14, 15)[3], 0);
}

TEST(GraphicsDrawing, BadDashesAndDegenerateTransformsNeverBreakTheContext) {
    Canvas c;
    c.d.setLineDash(1, {-60, 100}); // a dash length computed from a level can go negative
    c.d.setLineDash(1, {0, 0});
    {
        // A scale factor of 0 cannot be undone by another scale, so only the guard restoring the
        // saved transform at the closing brace makes the context drawable again.
        DrawingContext::StateGuard guard = c.d.saveState();
        c.d.scale(0, 1);
        EXPECT_FALSE(c.d.canDraw());
        c.d.fillRect({0, 0, 20, 20});
        c.d.drawImage(solidImage(2, 2, kRed).get(), {0, 0, 20, 20});
    }
    EXPECT_TRUE(c.d.canDraw());
    EXPECT_EQ(c.at(10, 10), kClear);
    c.d.setFillColor(Color::rgba(1, 0, 0));
    c.d.fillRect({0, 0, 20, 20});
    EXPECT_EQ(c.at(10, 10), kRed) << "drawing works again after the state is restored";
}

TEST(GraphicsDrawing, StateGuardRestoresColourAlphaTransformAndClip) {
    Canvas c;
    c.d.setFillColor(Color::rgba(1, 0, 0));
    {
        DrawingContext::StateGuard guard = c.d.saveState();
        c.d.setFillColor(Color::rgba(0, 1, 0));
        c.d.setAlpha(0.25);
        c.d.translate(10, 0);
        c.d.clipToRect({0, 0, 5, 5});
        c.d.fillRect({0, 0, 20, 20}); // clipped to x 10..15, y 0..5
    }
    // Opaque green at alpha 0.25 gives 255 * 0.25 = 63.75, stored as 64 in both green and alpha
    // because the bytes are premultiplied.
    EXPECT_EQ(c.at(12, 2), (Pixel{0, 64, 0, 64}));
    EXPECT_EQ(c.at(12, 8), kClear);
    EXPECT_EQ(c.d.alpha(), 1);
    EXPECT_TRUE(c.d.currentTransform().isIdentity());
    // This rect lies outside the clip set above, so red at (2, 12) shows that clip, translation
    // and fill colour were all put back.
    c.d.fillRect({0, 10, 5, 5});
    EXPECT_EQ(c.at(2, 12), kRed);
}

TEST(GraphicsDrawing, TranslateThenRotateMovesShapesAsOnThePlatform) {
    Canvas c;
    c.d.setFillColor(Color::black());
    c.d.translate(10, 10);
    c.d.rotate(M_PI / 2); // x axis turns towards y: (4, 0) lands on (10, 14)
    // The rect spans x 3..5, y -1..1. Turned and moved it covers x 9..11, y 13..15, while without
    // the rotation it would cover (14, 10), checked below as empty.
    c.d.fillRect({3, -1, 2, 2});
    EXPECT_EQ(c.at(10, 14)[3], 255);
    EXPECT_EQ(c.at(14, 10)[3], 0);
}

TEST(GraphicsImageContext, PointsTimesScaleGivesPixelsAndStartsTransparent) {
    ImageContext context({10, 5}, 2);
    EXPECT_EQ(context.image()->pixels(), std::vector<uint8_t>(20 * 10 * 4, 0));
    context.drawing().setFillColor(Color::rgba(0, 0, 1));
    context.drawing().fillRect({0, 0, 5, 5});
    ImageRef image = context.image();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->pixelWidth(), 20);
    EXPECT_EQ(image->pixelHeight(), 10);
    EXPECT_EQ(image->scale(), 2);
    EXPECT_EQ(image->size(), (Size{10, 5}));
    // Five points at scale 2 are ten pixels, so pixel 9 is the last one filled and pixel 10 the
    // first one clear.
    EXPECT_EQ(image->pixelAt(9, 9), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(image->pixelAt(10, 0), kClear);

    // Fractional sizes round up to whole pixels.
    EXPECT_EQ(ImageContext({10.2, 1}, 3).image()->pixelWidth(), 31);
    // An empty side or a size far too large gives a null image, so callers have to check the
    // result of image().
    EXPECT_EQ(ImageContext({0, 10}, 2).image(), nullptr);
    EXPECT_EQ(ImageContext({1e9, 1e9}, 2).image(), nullptr);
}

TEST(GraphicsImageContext, ImagesDrawnIntoOtherContextsSurviveTheirSource) {
    ImageRef inner;
    {
        ImageContext source({4, 4}, 1);
        source.drawing().setFillColor(Color::rgba(1, 0, 0));
        source.drawing().fillRect({0, 0, 4, 4});
        inner = source.image();
    }
    ImageContext target({8, 8}, 1);
    target.drawing().drawImage(inner.get(), {2, 2, 4, 4});
    // The last reference held by the test goes away before the target's image is taken, so the
    // target cannot depend on the caller keeping the source alive.
    inner.reset();
    ImageRef out = target.image();
    EXPECT_EQ(out->pixelAt(3, 3), kRed);
    EXPECT_EQ(out->pixelAt(0, 0), kClear);
}
