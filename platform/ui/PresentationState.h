#pragma once
// What a view looks like at one moment: its model values with every running
// block animation, layer animation and transition applied. The renderer draws
// only these.
#include <memory>
#include <optional>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/Forward.h"

namespace ui {

struct PresentationState {
    gfx::Rect bounds;
    gfx::Point center; // = layer position, in superview coordinates
    gfx::Point anchorPoint{0.5, 0.5};
    gfx::AffineTransform transform;
    double alpha = 1;
    std::optional<gfx::Color> backgroundColor;
    double cornerRadius = 0;
    // A running cross-dissolve: the old look (may be null when no renderer
    // registered a snapshot provider) and how far the new look has faded in, 0..1.
    std::shared_ptr<const gfx::Image> transitionSnapshot;
    double transitionProgress = 1;

    // Maps a point in bounds coordinates to superview coordinates.
    gfx::AffineTransform toSuperview() const;
    // Bounding box of the transformed bounds in superview coordinates.
    gfx::Rect frame() const;
};

} // namespace ui
