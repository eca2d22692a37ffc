#pragma once
// Vector drawing in the platform's manner over a Cairo context: build a path,
// then fill or stroke it with the current colour at the current global alpha.
// Coordinates are user-space points; y grows downwards.
//
// State saved and restored together by StateGuard: Cairo's transform, clip and
// line settings, plus this context's fill and stroke colours and global alpha.
// Fills and strokes consume the current path, as on the platform.
//
// A transform that would make the user space degenerate (scale by 0, a NaN)
// is not applied to Cairo; instead drawing does nothing until the state it
// was set in is restored, so Cairo never enters its error state.
//
// Not thread-safe: use one context on one thread.
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

#include <vector>

typedef struct _cairo cairo_t;

namespace gfx {

enum class LineCap { Butt, Round, Square };
enum class LineJoin { Miter, Round, Bevel };

class DrawingContext {
  public:
    // Draws into `cr`, which the caller keeps owning; this takes its own
    // reference for as long as it lives. The caller's Cairo state is used as
    // the starting state (no save is made).
    explicit DrawingContext(cairo_t* cr);
    ~DrawingContext();
    DrawingContext(const DrawingContext&) = delete;
    DrawingContext& operator=(const DrawingContext&) = delete;

    // Saves on construction, restores on destruction. Guards must be destroyed
    // in reverse order of creation (scopes do that) and not outlive the context.
    class [[nodiscard]] StateGuard {
      public:
        explicit StateGuard(DrawingContext& context);
        ~StateGuard();
        StateGuard(const StateGuard&) = delete;
        StateGuard& operator=(const StateGuard&) = delete;

      private:
        DrawingContext& context_;
    };
    StateGuard saveState() { return StateGuard(*this); }

    // Path
    void beginPath();
    void moveTo(Point p);
    void lineTo(Point p);
    void curveTo(Point control1, Point control2, Point end);
    void closePath();
    void addRect(const Rect& r);
    // Corner radius is clamped to half the shorter side.
    void addRoundedRect(const Rect& r, double radius);
    // Non-zero winding rule.
    void fillPath();
    void strokePath();
    void fillRect(const Rect& r);

    // Stroke settings
    void setLineWidth(double width);
    void setLineCap(LineCap cap);
    void setLineJoin(LineJoin join);
    // Alternating drawn and left-out lengths in points, starting `phase` points
    // into the pattern. Empty lengths give a solid line; negative lengths count
    // as 0, and a pattern whose lengths add up to 0 is a solid line too.
    void setLineDash(double phase, const std::vector<double>& lengths);

    // Colours and alpha
    void setFillColor(const Color& c) { state_.back().fill = c; }
    void setStrokeColor(const Color& c) { state_.back().stroke = c; }
    // Multiplies every later fill, stroke and image; clamped to 0..1 (NaN is 0).
    void setAlpha(double alpha);
    double alpha() const { return state_.back().alpha; }

    // Transform of user space (each applies before the current one, as on the platform).
    void translate(double tx, double ty);
    void rotate(double radians);
    void scale(double sx, double sy);
    void concat(const AffineTransform& t);
    AffineTransform currentTransform() const;

    // Clip (intersects the current clip; undone by restoring state).
    void clipToRect(const Rect& r);
    void clipToRoundedRect(const Rect& r, double radius);

    // Draws the whole image stretched into `rect` (aspect ratio not kept), at
    // the global alpha. Interpolation: Cairo's GOOD filter, which averages the
    // source pixels under each destination pixel with a box filter when
    // reducing (up to 16 source pixels per destination pixel in each
    // direction) and is bilinear when enlarging. Image edges are padded, so a
    // full-bleed image leaves no transparent fringe. An absent image or an
    // empty rect draws nothing.
    void drawImage(const Image* image, const Rect& rect);

    // The underlying context, for code that draws with Cairo directly (text).
    cairo_t* cairo() const { return cr_; }
    // Makes `c`, at the global alpha, Cairo's source for such drawing.
    void setCairoSource(const Color& c);
    // False while a degenerate transform is in effect.
    bool canDraw() const { return !state_.back().degenerate; }

  private:
    struct State {
        Color fill = Color::black();
        Color stroke = Color::black();
        double alpha = 1;
        bool degenerate = false;
    };
    void save();
    void restore();
    void applyMatrix(const AffineTransform& t);

    cairo_t* cr_;
    std::vector<State> state_{State{}};
};

} // namespace gfx
