#pragma once
// Paints the project's artworks with Cairo. Every design is drawn in its own
// design space and scaled to the requested pixel size, so the 1x, 2x and 3x
// variants are the same picture.
#include <cairo.h>

#include <memory>

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

class ArtworkPainter {
  public:
    // The default artwork shown for a song without one: a music note on dark or light.
    static Surface defaultArtwork(bool dark, int pixels);
    // The settings bundle's icon: a white note on a rounded violet square, transparent corners.
    static Surface icon(int pixels);

    // Demo track covers, each chosen for what it exercises in the colour scheme.
    static Surface nearBlack(int pixels);
    static Surface nearWhite(int pixels);
    static Surface saturated(int pixels);
    static Surface mosaic(int pixels); // many distinct colours
    static Surface halo(int pixels);   // transparent background and a half-transparent ring
    static Surface dusk(int pixels);   // banded gradient
    static Surface tide(int pixels);   // two blues with waves

  private:
    static Surface make(cairo_format_t format, int pixels);
    // A beamed pair of eighth notes inside a 170 x 170 unit box at the origin.
    static void drawNote(cairo_t* cr, double red, double green, double blue);
};
