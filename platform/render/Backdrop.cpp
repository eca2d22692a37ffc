/*
 * Holds one cairo surface together with the signature, scale and frame numbers that decide whether
 * it may still be used. Each frame the caller passes in what it sees through movesTo() and see(),
 * then asks for picture(), and endFrame() frees what went idle. A changed signature, size or scale
 * drops the surface.
 */
#include "platform/render/Backdrop.h"

#include <cairo.h>

#include "platform/ui/View.h"

namespace render {

Backdrop::~Backdrop() {
    dropPicture();
}

void Backdrop::follow(const ui::View& view, uint64_t frame) {
    // An expired target locks to null, so a new view at a gone one's address is not mistaken for
    // it.
    if (target_.lock().get() != &view) {
        clear();
        target_ = view.weak_from_this();
    }
    movedFrame_ = frame;
}

bool Backdrop::movesTo(const gfx::AffineTransform& placement) {
    // With no placement stored yet, any placement counts as a move.
    const bool moves = placement_ != placement;
    placement_ = placement;
    return moves;
}

bool Backdrop::see(Signature&& signature) {
    if (!seen_.empty() && signature == seen_)
        return true;
    dropPicture();
    seen_ = std::move(signature);
    return false;
}

cairo_surface_t* Backdrop::picture(int width, int height, double scale, uint64_t frame) {
    if (!surface_)
        return nullptr;
    if (cairo_image_surface_get_width(surface_) != width ||
        cairo_image_surface_get_height(surface_) != height || scale_ != scale) {
        dropPicture();
        return nullptr;
    }
    usedFrame_ = frame;
    return surface_;
}

// Ownership passes here: dropPicture() later destroys the surface.
void Backdrop::keep(cairo_surface_t* surface, double scale, uint64_t frame) {
    dropPicture();
    surface_ = surface;
    scale_ = scale;
    usedFrame_ = frame;
}

// With idleFrames 60, a picture last used in frame 100 survives frame 160 and goes in 161.
void Backdrop::endFrame(uint64_t frame, uint64_t idleFrames) {
    if (target_.expired())
        clear();
    else if (frame - usedFrame_ > idleFrames)
        dropPicture();
}

void Backdrop::clear() {
    dropPicture();
    target_.reset();
    seen_.clear();
    placement_.reset();
    movedFrame_ = 0;
}

size_t Backdrop::bytes() const {
    return surface_ ? size_t(cairo_image_surface_get_stride(surface_)) *
                          size_t(cairo_image_surface_get_height(surface_))
                    : 0;
}

void Backdrop::dropPicture() {
    if (surface_)
        cairo_surface_destroy(surface_);
    surface_ = nullptr;
}

} // namespace render
