/*
 * Collects captioned pictures and paints them into one PNG grid. Pictures gather in entries_ in
 * the order they are added; writing measures them, sizes the cells to the largest and fills the
 * rows from left to right. Writing leaves the entries as they are, so a sheet can grow and be
 * written again.
 */
#include "apps/springboard-sim/ContactSheet.h"

#include "platform/base/SystemLog.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>

namespace sim {

// A null image is dropped here, which lets write() dereference the images without a check.
void ContactSheet::add(gfx::ImageRef image, std::string caption) {
    if (image)
        entries_.push_back({std::move(image), std::move(caption)});
}

bool ContactSheet::write(const std::filesystem::path& path) const {
    if (entries_.empty()) {
        base::log("springboard-sim: contact sheet has no pictures");
        return false;
    }
    double cellW = 0, cellH = 0;
    for (const auto& e : entries_) {
        cellW = std::max(cellW, e.image->pixelWidth() * kThumbnailScale);
        cellH = std::max(cellH, e.image->pixelHeight() * kThumbnailScale);
    }
    const double captionH = 28;
    int columns = std::min<int>(kColumns, int(entries_.size()));
    // Rounds up: 5 entries in 4 columns give (5 + 3) / 4 = 2 rows. The empty check above keeps
    // columns from being zero.
    int rows = int((entries_.size() + size_t(columns) - 1) / size_t(columns));
    int width = int(std::ceil(columns * (cellW + kGap) + kGap));
    int height = int(std::ceil(rows * (cellH + captionH + kGap) + kGap));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.16, 0.16, 0.18);
    cairo_paint(cr);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 15);
    for (size_t i = 0; i < entries_.size(); ++i) {
        double x = kGap + double(i % size_t(columns)) * (cellW + kGap);
        double y = kGap + double(i / size_t(columns)) * (cellH + captionH + kGap);
        cairo_set_source_rgb(cr, 0.92, 0.92, 0.92);
        cairo_move_to(cr, x, y + 18);
        cairo_show_text(cr, entries_[i].caption.c_str());
        // Confines the move and the scaling to this picture; otherwise they would pile up and
        // shift the next caption.
        cairo_save(cr);
        cairo_translate(cr, x, y + captionH);
        cairo_scale(cr, kThumbnailScale, kThumbnailScale);
        cairo_set_source_surface(cr, entries_[i].image->cairoSurface(), 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
    }
    cairo_destroy(cr);
    // A surface that could not be created reports its error here too.
    cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        base::log("springboard-sim: cannot write " + path.string() + ": " + cairo_status_to_string(status));
        return false;
    }
    return true;
}

} // namespace sim
