/*
 * Draws the default artwork, the settings icon and the demo covers as square Cairo image surfaces.
 * A painter makes a surface, opens a Context on it, draws and hands the surface to the caller, who
 * then owns it. The two note pictures work in a 170-unit square and share drawNote; the covers
 * work in a 100-unit square or, for the mosaic's cells and the dusk bands, straight in pixels. No
 * state is kept between calls. Scaling changes only what is drawn after it, so the order of
 * cairo_scale and the drawing calls matters.
 */
#include "ArtworkPainter.h"

#include <cmath>

namespace {

// Side of the square that drawNote's coordinates assume; a painter that calls drawNote must scale
// by pixels / kDesignSize first.
constexpr double kDesignSize = 170.0;

// Ends the cairo_t with the scope. Painters declare it after their Surface, so it is destroyed
// first; copying is deleted because two owners would destroy the same cairo_t twice.
struct Context {
    explicit Context(cairo_surface_t* surface) : cr(cairo_create(surface)) {}
    ~Context() { cairo_destroy(cr); }
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
    cairo_t* cr;
};

// cairo_paint covers the whole surface whatever the scale, so this works before cairo_scale as
// well as after it.
void fill(cairo_t* cr, double r, double g, double b) {
    cairo_set_source_rgb(cr, r, g, b);
    cairo_paint(cr);
}

// Leaves a closed path for the caller to fill. cairo_arc draws a line from the current point to
// its own start, which gives the straight sides; the new sub-path keeps the first arc from being
// joined to an older point. The radius must not exceed half of w or h.
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double radius) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - radius, y + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, x + w - radius, y + h - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, x + radius, y + h - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// HSV with all three in 0..1.
void setHue(cairo_t* cr, double hue, double saturation, double value) {
    // The fmod wraps hues past 1, which dusk relies on: its last band asks for 1.025 and gets
    // 0.025. The integer part of h picks one of six colour sectors. For hue 7/36, saturation 0.55
    // and value 1, h is 1.17, so case 1 applies with c = 0.55 and x = 0.458; adding m = 0.45 gives
    // about (0.91, 1.0, 0.45).
    const double h = std::fmod(hue, 1.0) * 6.0;
    const double c = value * saturation;
    const double x = c * (1 - std::fabs(std::fmod(h, 2.0) - 1));
    double r = 0, g = 0, b = 0;
    switch (int(h)) {
    case 0:
        r = c, g = x;
        break;
    case 1:
        r = x, g = c;
        break;
    case 2:
        g = c, b = x;
        break;
    case 3:
        g = x, b = c;
        break;
    case 4:
        r = x, b = c;
        break;
    default:
        r = c, b = x;
        break;
    }
    // Lifts the three channels equally so that the largest equals value.
    const double m = value - c;
    cairo_set_source_rgb(cr, r + m, g + m, b + m);
}

} // namespace

// Cairo starts the surface zeroed: transparent for ARGB32, black for RGB24. The deleter travels
// with the pointer, so callers never destroy the surface themselves.
Surface ArtworkPainter::make(cairo_format_t format, int pixels) {
    return Surface(cairo_image_surface_create(format, pixels, pixels), cairo_surface_destroy);
}

void ArtworkPainter::drawNote(cairo_t* cr, double red, double green, double blue) {
    cairo_set_source_rgb(cr, red, green, blue);
    cairo_save(cr);
    cairo_translate(cr, -5.0, -2.0); // centres the drawing's optical weight in the box
    // Note heads, tilted ellipses.
    for (const double cx : {62.0, 118.0}) {
        // The left head sits 12 units lower than the right one, the same drop as the beam's slope
        // from 50 to 38.
        const double cy = cx == 62.0 ? 122.0 : 110.0;
        // Turns a unit circle into a 15 by 11 ellipse tilted up to the right. The path keeps its
        // shape after cairo_restore, so the fill may follow it, and the second head starts from
        // the unrotated space again.
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_rotate(cr, -0.45);
        cairo_scale(cr, 15.0, 11.0);
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(cr);
        cairo_fill(cr);
    }
    // Stems and the beam joining them.
    cairo_rectangle(cr, 71.0, 50.0, 6.0, 70.0);
    cairo_rectangle(cr, 127.0, 38.0, 6.0, 70.0);
    cairo_fill(cr);
    // The beam is a slanted strip 16 units high, running from the left stem's outer edge at 71 to
    // the right stem's at 133.
    cairo_move_to(cr, 71.0, 50.0);
    cairo_line_to(cr, 133.0, 38.0);
    cairo_line_to(cr, 133.0, 54.0);
    cairo_line_to(cr, 71.0, 66.0);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_restore(cr);
}

Surface ArtworkPainter::defaultArtwork(bool dark, int pixels) {
    auto surface = make(CAIRO_FORMAT_ARGB32, pixels);
    Context c(surface.get());
    // The division is in double because kDesignSize is; 510 pixels give a factor of 3.
    cairo_scale(c.cr, pixels / kDesignSize, pixels / kDesignSize);
    auto* gradient = cairo_pattern_create_linear(0, 0, 0, kDesignSize);
    if (dark) {
        cairo_pattern_add_color_stop_rgb(gradient, 0, 0.17, 0.17, 0.19);
        cairo_pattern_add_color_stop_rgb(gradient, 1, 0.09, 0.09, 0.10);
    } else {
        cairo_pattern_add_color_stop_rgb(gradient, 0, 0.97, 0.97, 0.98);
        cairo_pattern_add_color_stop_rgb(gradient, 1, 0.88, 0.88, 0.90);
    }
    cairo_set_source(c.cr, gradient);
    cairo_paint(c.cr);
    // The context holds its own reference to the pattern, so ours can be dropped here.
    cairo_pattern_destroy(gradient);
    if (dark)
        drawNote(c.cr, 0.62, 0.62, 0.66);
    else
        drawNote(c.cr, 0.52, 0.52, 0.56);
    return surface;
}

Surface ArtworkPainter::icon(int pixels) {
    auto surface = make(CAIRO_FORMAT_ARGB32, pixels);
    Context c(surface.get());
    cairo_scale(c.cr, pixels / kDesignSize, pixels / kDesignSize);
    auto* gradient = cairo_pattern_create_linear(0, 0, kDesignSize, kDesignSize);
    cairo_pattern_add_color_stop_rgb(gradient, 0, 0.55, 0.36, 0.96);
    cairo_pattern_add_color_stop_rgb(gradient, 1, 0.93, 0.29, 0.60);
    // The corner radius is 38.25 units. Nothing is painted outside this path, so the corners keep
    // the transparency of the new surface.
    roundedRect(c.cr, 0, 0, kDesignSize, kDesignSize, kDesignSize * 0.225);
    cairo_set_source(c.cr, gradient);
    cairo_fill(c.cr);
    cairo_pattern_destroy(gradient);
    drawNote(c.cr, 1, 1, 1);
    return surface;
}

Surface ArtworkPainter::nearBlack(int pixels) {
    auto surface = make(CAIRO_FORMAT_RGB24, pixels);
    Context c(surface.get());
    fill(c.cr, 0.04, 0.04, 0.05);
    cairo_scale(c.cr, pixels / 100.0, pixels / 100.0);
    cairo_set_line_width(c.cr, 0.6);
    cairo_set_source_rgb(c.cr, 0.09, 0.09, 0.11);
    // Eleven rings, radii 6 to 66. Those beyond 50 run off the sides and show only as arcs towards
    // the corners, which lie about 70.7 from the centre.
    for (double radius = 6; radius < 70; radius += 6) {
        cairo_arc(c.cr, 50, 50, radius, 0, 2 * M_PI);
        // Stroking also clears the path; otherwise the next arc would be joined to this ring by a
        // line.
        cairo_stroke(c.cr);
    }
    return surface;
}

Surface ArtworkPainter::nearWhite(int pixels) {
    auto surface = make(CAIRO_FORMAT_RGB24, pixels);
    Context c(surface.get());
    fill(c.cr, 0.97, 0.96, 0.94);
    cairo_scale(c.cr, pixels / 100.0, pixels / 100.0);
    cairo_set_source_rgb(c.cr, 0.91, 0.90, 0.88);
    // Nine thin rules, at 10 to 90, gathered into one path and filled together after the loop.
    for (double y = 10; y < 100; y += 10) {
        cairo_rectangle(c.cr, 10, y, 80, 0.5);
    }
    cairo_fill(c.cr);
    return surface;
}

Surface ArtworkPainter::saturated(int pixels) {
    auto surface = make(CAIRO_FORMAT_RGB24, pixels);
    Context c(surface.get());
    fill(c.cr, 0.90, 0.05, 0.12);
    cairo_scale(c.cr, pixels / 100.0, pixels / 100.0);
    cairo_set_source_rgb(c.cr, 0.78, 0.03, 0.09);
    // A darker disc of the same red family, 56 units across, on the bright ground.
    cairo_arc(c.cr, 50, 50, 28, 0, 2 * M_PI);
    cairo_fill(c.cr);
    return surface;
}

Surface ArtworkPainter::mosaic(int pixels) {
    auto surface = make(CAIRO_FORMAT_RGB24, pixels);
    Context c(surface.get());
    constexpr int kCells = 6;
    const double cell = double(pixels) / kCells;
    for (int row = 0; row < kCells; ++row) {
        for (int column = 0; column < kCells; ++column) {
            // Since 7 and 36 share no factor, index * 7 % 36 takes 36 different values and no hue
            // repeats. Changing kCells means changing both 36s and checking the stride again. Side
            // neighbours differ by 70 degrees, vertical ones by 60.
            const int index = row * kCells + column;
            // Stepping the hue by a prime stride keeps neighbours far apart on the wheel.
            setHue(c.cr, (index * 7 % 36) / 36.0, 0.55 + 0.45 * (row % 2), 0.6 + 0.4 * (column % 2));
            cairo_rectangle(c.cr, column * cell, row * cell, cell, cell);
            cairo_fill(c.cr);
        }
    }
    return surface;
}

Surface ArtworkPainter::halo(int pixels) {
    auto surface = make(CAIRO_FORMAT_ARGB32, pixels);
    Context c(surface.get());
    cairo_scale(c.cr, pixels / 100.0, pixels / 100.0);
    cairo_set_source_rgba(c.cr, 0.98, 0.72, 0.10, 0.45);
    cairo_set_line_width(c.cr, 8);
    // With a line width of 8 the ring covers radii 34 to 42, leaving a fully transparent gap out
    // to it from the disc's edge at 22.
    cairo_arc(c.cr, 50, 50, 38, 0, 2 * M_PI);
    cairo_stroke(c.cr);
    cairo_set_source_rgb(c.cr, 0.10, 0.55, 0.45);
    cairo_arc(c.cr, 50, 50, 22, 0, 2 * M_PI);
    cairo_fill(c.cr);
    return surface;
}

Surface ArtworkPainter::dusk(int pixels) {
    auto surface = make(CAIRO_FORMAT_RGB24, pixels);
    Context c(surface.get());
    constexpr int kBands = 8;
    const double band = double(pixels) / kBands;
    for (int i = 0; i < kBands; ++i) {
        // From deep violet at the top through orange to a pale yellow horizon.
        setHue(c.cr, 0.78 + i * 0.035, 0.85 - i * 0.05, 0.35 + i * 0.08);
        // The extra pixel lets the next band overlap this one, so no seam shows when pixels is not
        // a multiple of 8; the last band's surplus is clipped.
        cairo_rectangle(c.cr, 0, i * band, pixels, band + 1);
        cairo_fill(c.cr);
    }
    // Must stay after the bands, which are measured in pixels.
    cairo_scale(c.cr, pixels / 100.0, pixels / 100.0);
    cairo_set_source_rgb(c.cr, 1.0, 0.93, 0.70);
    // With y pointing down, the angles from pi to 2 pi trace the upper half; the fill closes it
    // with a flat base at 78, making a half disc on the horizon.
    cairo_arc(c.cr, 50, 78, 14, M_PI, 2 * M_PI);
    cairo_fill(c.cr);
    return surface;
}

Surface ArtworkPainter::tide(int pixels) {
    auto surface = make(CAIRO_FORMAT_RGB24, pixels);
    Context c(surface.get());
    fill(c.cr, 0.05, 0.25, 0.45);
    cairo_scale(c.cr, pixels / 100.0, pixels / 100.0);
    cairo_set_source_rgb(c.cr, 0.20, 0.65, 0.75);
    // Four waves, at 30, 48, 66 and 84. Four curves of 25 units span the width, and their end
    // slopes match, so the crest line has no kinks; the strip is then closed 8 units below.
    for (double y = 30; y < 100; y += 18) {
        cairo_move_to(c.cr, 0, y);
        for (double x = 0; x < 100; x += 25)
            cairo_curve_to(c.cr, x + 8, y - 6, x + 17, y + 6, x + 25, y);
        cairo_line_to(c.cr, 100, y + 8);
        cairo_line_to(c.cr, 0, y + 8);
        cairo_close_path(c.cr);
        cairo_fill(c.cr);
    }
    return surface;
}
