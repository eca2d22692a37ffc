/*
 * Draws a loudspeaker picture whose parts depend on a level. The level is first turned into one
 * strength per part, then the speaker, slash and three waves are painted in turn with a single
 * ink, each in its own shifted and slightly rotated coordinates. The image call wraps the same
 * drawing in a fresh canvas, and the calls share no state beyond the context passed along. The
 * rectangle fitting function stands apart from this drawing path.
 */
#include "controls/QVVolumeAnimation.h"

#include "platform/graphics/ImageContext.h"
#include "platform/ui/Screen.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr gfx::Size kDesignSize{104, 104};
constexpr double kSpeakerRotation = -0.0031415926535897933; // -0.18°
constexpr double kSlashRotation = -0.016231562043547268;    // -0.93°
constexpr double kStrokeWidth = 2.5;

using gfx::Point;

// The path points are relative to the translated origin, hence mostly negative: (-52.93, -12.93)
// lands near (14.04, 51.83) on the canvas, before the tiny rotation. The body and cone top keep
// the caller's alpha; only the band between them fades.
void drawSpeaker(gfx::DrawingContext& c, double bandAlpha) {
    auto group = c.saveState();
    c.translate(66.97, 64.76);
    c.rotate(kSpeakerRotation);

    // Body: the box and the cone's lower half, up to the band's lower edge.
    c.beginPath();
    c.moveTo({-41.89, -25.89});
    c.curveTo({-41.89, -25.89}, {-41.89, -25.89}, {-45.89, -25.9});
    c.curveTo({-49.89, -25.92}, {-52.9, -22.93}, {-52.91, -19.93});
    c.curveTo({-52.92, -16.93}, {-52.93, -12.93}, {-52.93, -12.93});
    c.lineTo({-52.93, -6.14});
    c.curveTo({-52.93, -6.14}, {-52.93, -12.93}, {-52.93, -6.14});
    c.curveTo({-52.93, 0.65}, {-46.17, 0.65}, {-46.17, 0.65});
    c.lineTo({-29.28, 0.65});
    c.lineTo({-15.76, 14.22});
    c.curveTo({-15.76, 14.22}, {-15.76, 14.22}, {-12.38, 17.61});
    c.curveTo({-9, 21}, {-9, 14.22}, {-9, 14.22});
    c.lineTo({-8.96, -2.78});
    c.lineTo({-41.89, -25.89});
    c.closePath();
    c.fillPath();

    // Band: the diagonal strip the slash runs along; the fill closes it.
    {
        // The inner saved state ends with this block, so the band's alpha does not reach the cone
        // top filled next.
        auto alpha = c.saveState();
        c.setAlpha(bandAlpha);
        c.beginPath();
        c.moveTo({-8.96, -1.79});
        c.lineTo({-42.89, -25.89});
        c.lineTo({-29.89, -25.85});
        c.lineTo({-8.93, -11.78});
        c.fillPath();
    }

    // Cone top with its rounded tip.
    c.beginPath();
    c.moveTo({-8.94, -9.78});
    c.lineTo({-31.89, -25.86});
    c.lineTo({-29.91, -25.85});
    c.lineTo({-15.72, -39.9});
    c.curveTo({-15.72, -39.9}, {-15.72, -39.9}, {-12.36, -43.29});
    c.curveTo({-8.99, -46.69}, {-8.99, -39.9}, {-8.99, -39.9});
    c.lineTo({-8.95, -19.9});
    c.lineTo({-8.94, -9.78});
    c.closePath();
    c.fillPath();
}

void setRoundStroke(gfx::DrawingContext& c) {
    c.setLineWidth(kStrokeWidth);
    c.setLineCap(gfx::LineCap::Round);
    c.setLineJoin(gfx::LineJoin::Round);
}

// The negated test also turns away a level that is not a number, which a plain slash <= 1 would
// let through.
void drawSlash(gfx::DrawingContext& c, double slash) {
    // The dash starts 1 point into an s-long drawn part, so nothing shows for s of 1 or less;
    // stroking then would only risk a stray round cap.
    if (!(slash > 1))
        return;
    auto group = c.saveState();
    c.translate(46.83, 49.91);
    c.rotate(kSlashRotation);
    auto alpha = c.saveState();
    // Past the guard the value exceeds 1 and is clipped, so the slash is opaque whenever it shows;
    // it grows in length instead of fading in.
    c.setAlpha(slash);
    c.beginPath();
    c.moveTo({34.74, 26.66});
    c.curveTo({33.4, 25.54}, {-35.43, -25.49}, {-35.43, -25.49});
    setRoundStroke(c);
    // Starting 1 point into the dash leaves slash - 1 points visible from the lower right end. The
    // line is about 87 points long, so 50 shows 49 points and 100 covers it all. The gap of 100 is
    // longer than the line, which keeps a second dash from appearing.
    c.setLineDash(1, {slash, 100});
    c.strokePath();
}

// The arc runs from start, straight below, up to the local origin. Its second control point
// coincides with the end, so control1 alone makes it bulge to the right.
void drawWave(gfx::DrawingContext& c, Point origin, Point start, Point control1, double alpha) {
    auto group = c.saveState();
    c.translate(origin.x, origin.y);
    c.rotate(kSpeakerRotation);
    auto alphaState = c.saveState();
    c.setAlpha(alpha);
    c.beginPath();
    c.moveTo(start);
    c.curveTo(control1, {0, 0}, {0, 0});
    setRoundStroke(c);
    c.strokePath();
}

} // namespace

gfx::Rect QVVolumeAnimationResizingBehaviorApply(int64_t behavior, gfx::Rect rect, gfx::Rect target) {
    if (rect == target || target == gfx::Rect::zero())
        return rect;

    // Absolute ratios ignore the sign of either size. For a 104 × 104 rect and a 200 × 150 target
    // they are about 1.92 and 1.44: fit takes the smaller and gives 150 × 150 at x offset 25, fill
    // takes the larger and overflows vertically.
    double sx = std::fabs(target.size.width / rect.size.width);
    double sy = std::fabs(target.size.height / rect.size.height);
    switch (behavior) {
    case QVVolumeAnimationResizingBehaviorAspectFit:
        sx = sy = std::min(sx, sy);
        break;
    case QVVolumeAnimationResizingBehaviorAspectFill:
        sx = sy = std::max(sx, sy);
        break;
    case QVVolumeAnimationResizingBehaviorCenter:
        sx = sy = 1;
        break;
    default:
        break;
    }

    // Standardizing first makes the size positive, so the scaled size is positive too and the
    // centring below holds for a flipped rect.
    gfx::Rect result = rect.standardized();
    result.size.width *= sx;
    result.size.height *= sy;
    result.origin.x = target.origin.x + (target.size.width - result.size.width) / 2;
    result.origin.y = target.origin.y + (target.size.height - result.size.height) / 2;
    return result;
}

QVVolumeAnimation::Alphas QVVolumeAnimation::alphasForValue(double value) {
    // Between 0.05 and 0.1 this exceeds 1, which is harmless: the alpha is clipped and the slash
    // value turns negative, so no slash is drawn. Level 0.025 gives band 0.5 and slash 50; level 0
    // gives 0 and 100.
    double band = value >= 0.1 ? 1.0 : 20 * value;
    // Wave one is full from 0.1; wave two starts at 0.33 and wave three at 0.66, each needing
    // another third to become opaque. Below its start a wave's alpha is negative and clips to 0.
    return {band, 100 - 100 * band, 10 * value, 3 * (value - 0.33), 3 * (value - 0.66)};
}

gfx::ImageRef QVVolumeAnimation::imageOfVolumeSliderWithValue(double value, std::optional<gfx::Color> color) {
    gfx::ImageContext context(kDesignSize, ui::Screen::main().scale());
    drawVolumeSliderWithValue(context.drawing(), value, color);
    return context.image();
}

void QVVolumeAnimation::drawVolumeSliderWithValue(gfx::DrawingContext& context, double value,
                                                  std::optional<gfx::Color> color) {
    drawVolumeSliderWithFrame(context, gfx::Rect({0, 0}, kDesignSize),
                              QVVolumeAnimationResizingBehaviorStretch, value, color);
}

void QVVolumeAnimation::drawVolumeSliderWithFrame(gfx::DrawingContext& context, gfx::Rect, int64_t,
                                                  double value, std::optional<gfx::Color> color) {
    const gfx::Color ink = color.value_or(gfx::Color::grey(0.5));
    const Alphas alphas = alphasForValue(value);

    // Holding the saved state until the end keeps the ink colours from leaking into the caller's
    // later drawing.
    auto state = context.saveState();
    context.setFillColor(ink);
    context.setStrokeColor(ink);
    drawSpeaker(context, alphas.band);
    drawSlash(context, alphas.slash);
    drawWave(context, {67.41, 42.22}, {0, 19.98}, {4.99, 9.99}, alphas.wave1);
    drawWave(context, {74.04, 35.54}, {0, 33.3}, {12.47, 16.65}, alphas.wave2);
    drawWave(context, {80.66, 25.53}, {0, 53.27}, {19.95, 26.64}, alphas.wave3);
}
