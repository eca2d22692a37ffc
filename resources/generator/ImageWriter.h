#pragma once
// Encodes a Cairo image surface to a file. Each file is written beside its
// target and renamed into place, so an interrupted build never leaves a torn image.
#include <cairo.h>

#include <string>

class ImageWriter {
  public:
    // PNG keeps the surface's alpha.
    static bool writePng(cairo_surface_t* surface, const std::string& path);
    // JPEG drops alpha; quality 0..100.
    static bool writeJpeg(cairo_surface_t* surface, const std::string& path, int quality);

  private:
    static bool commit(const std::string& temporary, const std::string& path);
};
