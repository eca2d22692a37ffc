/*
 * Blends two values of the same kind, number by number, for running animations. Interpolation and
 * the additive offset both go through combine, which takes the arithmetic as a function and
 * applies it to each component, so a new kind of value needs a branch there and in toString.
 * Colours are first made concrete by resolve, because a missing one has no components to compute
 * with.
 */
#include "platform/ui/AnimatableValue.h"

#include <cstdio>

namespace ui {

namespace {
double lerp(double a, double b, double p) {
    return a + (b - a) * p;
}

// Gives a missing colour the other end's red, green and blue at alpha 0, so a fade from clear to
// red changes only alpha. With both ends missing the result is gfx::Color::clear().
gfx::Color resolve(const std::optional<gfx::Color>& c, const std::optional<gfx::Color>& other) {
    if (c)
        return *c;
    return other ? other->withAlpha(0) : gfx::Color::clear();
}

template <class F> AnimatableValue combine(const AnimatableValue& a, const AnimatableValue& b, F f) {
    // Keeps the std::get below from throwing, since both values then hold the same type.
    if (a.index() != b.index())
        return b;
    return std::visit(
        [&](const auto& x) -> AnimatableValue {
            using T = std::decay_t<decltype(x)>;
            const T& y = std::get<T>(b);
            if constexpr (std::is_same_v<T, double>) {
                return f(x, y);
            } else if constexpr (std::is_same_v<T, gfx::Point>) {
                return gfx::Point{f(x.x, y.x), f(x.y, y.y)};
            } else if constexpr (std::is_same_v<T, gfx::Rect>) {
                return gfx::Rect{f(x.origin.x, y.origin.x), f(x.origin.y, y.origin.y),
                                 f(x.size.width, y.size.width), f(x.size.height, y.size.height)};
            } else if constexpr (std::is_same_v<T, gfx::AffineTransform>) {
                return gfx::AffineTransform{f(x.a, y.a), f(x.b, y.b),   f(x.c, y.c),
                                            f(x.d, y.d), f(x.tx, y.tx), f(x.ty, y.ty)};
            } else {
                gfx::Color cx = resolve(x, y), cy = resolve(y, x);
                return std::optional<gfx::Color>(gfx::Color{f(cx.red, cy.red), f(cx.green, cy.green),
                                                            f(cx.blue, cy.blue), f(cx.alpha, cy.alpha)});
            }
        },
        a);
}
} // namespace

AnimatableValue interpolate(const AnimatableValue& from, const AnimatableValue& to, double p) {
    // The ends are returned untouched, so a missing colour stays missing there instead of turning
    // into a concrete colour at alpha 0.
    if (p >= 1)
        return to;
    if (p <= 0)
        return from;
    return combine(from, to, [p](double a, double b) { return lerp(a, b, p); });
}

AnimatableValue addRemainder(const AnimatableValue& base, const AnimatableValue& from,
                             const AnimatableValue& to, double p) {
    if (p >= 1)
        return base;
    // With base 100, from 40, to 100 and p 0.25 the offset is (40 - 100) * 0.75 = -45, so 55 is
    // shown.
    AnimatableValue offset = combine(from, to, [p](double a, double b) { return (a - b) * (1 - p); });
    // A clear model colour takes the animated colour's hue so the fade only changes alpha.
    AnimatableValue start = base;
    // Fading red to a clear model starts from red at alpha 0 and adds an offset of alpha 1 - p, so
    // p 0.25 shows red at alpha 0.75.
    auto* baseColor = std::get_if<std::optional<gfx::Color>>(&base);
    auto* fromColor = std::get_if<std::optional<gfx::Color>>(&from);
    auto* toColor = std::get_if<std::optional<gfx::Color>>(&to);
    if (baseColor && !*baseColor && fromColor && toColor)
        start = std::optional<gfx::Color>(resolve(*baseColor, *toColor ? *toColor : *fromColor));
    return combine(start, offset, [](double a, double b) { return a + b; });
}

std::string toString(const AnimatableValue& value) {
    return std::visit(
        [](const auto& x) -> std::string {
            using T = std::decay_t<decltype(x)>;
            char buf[160];
            if constexpr (std::is_same_v<T, double>) {
                std::snprintf(buf, sizeof buf, "%g", x);
            } else if constexpr (std::is_same_v<T, gfx::Point>) {
                return gfx::toString(x);
            } else if constexpr (std::is_same_v<T, gfx::Rect>) {
                return gfx::toString(x);
            } else if constexpr (std::is_same_v<T, gfx::AffineTransform>) {
                std::snprintf(buf, sizeof buf, "[%g %g %g %g %g %g]", x.a, x.b, x.c, x.d, x.tx, x.ty);
            } else {
                if (!x)
                    return "clear";
                std::snprintf(buf, sizeof buf, "rgba(%g, %g, %g, %g)", x->red, x->green, x->blue, x->alpha);
            }
            return buf;
        },
        value);
}

} // namespace ui
