#pragma once
// The volume slider's thumb: a loudspeaker with three sound waves and a mute slash, drawn from
// fixed vectors in a 104 × 104 point design space (origin top left, y down). The level decides
// what shows: the waves fade in one after another as it rises, and below 0.05 the speaker's
// diagonal band fades out while the slash grows across it.
#include "platform/graphics/Color.h"
#include "platform/graphics/DrawingContext.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

#include <cstdint>
#include <optional>

enum QVVolumeAnimationResizingBehavior : int64_t {
    QVVolumeAnimationResizingBehaviorAspectFit = 0,
    QVVolumeAnimationResizingBehaviorAspectFill = 1,
    QVVolumeAnimationResizingBehaviorStretch = 2,
    QVVolumeAnimationResizingBehaviorCenter = 3,
};

// Fits `rect` into `target` by the behaviour and centres it there; any unknown behaviour
// stretches. A rectangle equal to the target, or a zero target, comes back unchanged.
// Exported under its plain name for callers that look it up; gfx::Rect is four doubles, laid out as C lays
// out such a struct, so clang's warning about a C++ type under C linkage does not apply.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wreturn-type-c-linkage"
#endif
extern "C" gfx::Rect QVVolumeAnimationResizingBehaviorApply(int64_t behavior, gfx::Rect rect,
                                                            gfx::Rect target);
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

class QVVolumeAnimation {
  public:
    // The alphas the level gives each part; the drawing context clips them to 0…1. `slash` is
    // also the drawn length of the slash's dash plus one point.
    struct Alphas {
        double band, slash, wave1, wave2, wave3;
    };
    static Alphas alphasForValue(double value);

    // Transparent 104 × 104 point image at the main screen's scale. An absent colour is mid grey.
    static gfx::ImageRef imageOfVolumeSliderWithValue(double value, std::optional<gfx::Color> color);
    // Draws at the context's origin in design coordinates; stretch into 0, 0, 104, 104.
    static void drawVolumeSliderWithValue(gfx::DrawingContext& context, double value,
                                          std::optional<gfx::Color> color);
    // The frame and resizing behaviour are accepted but leave the drawing as designed.
    static void drawVolumeSliderWithFrame(gfx::DrawingContext& context, gfx::Rect frame, int64_t resizing,
                                          double value, std::optional<gfx::Color> color);
};
