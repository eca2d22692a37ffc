#pragma once
// A horizontal slider: a value between a minimum and a maximum, shown as a
// thumb on a track. The track's minimum part (left of the thumb) and maximum
// part (right of it) are drawn by the slider; the thumb is an image view
// subview, so moving it is an ordinary view animation.
//
// Geometry (points): the track is kTrackHeight tall (or as tall as its
// tallest track image), centred vertically across the whole bounds. The
// thumb is its image's size (kDefaultThumbSide square for the built-in knob)
// and travels within the track: its left edge at the track's left edge for
// the minimum, its right edge at the track's right edge for the maximum,
// vertically centred on the track.
//
// Images per control state: a state without its own image uses the normal
// state's; an image set to nothing draws nothing in that state (the thumb
// keeps the built-in knob's size for geometry). Target-action: value-changed
// actions run only for the user's drags (on every move when continuous, else
// at the lift), never for setValue. Targets are held weakly.
// Main thread only.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

namespace ui {

class ImageView;

// The platform's control state bits.
namespace ControlState {
inline constexpr unsigned Normal = 0;
inline constexpr unsigned Highlighted = 1u << 0;
inline constexpr unsigned Disabled = 1u << 1;
inline constexpr unsigned Selected = 1u << 2;
} // namespace ControlState

class Slider : public View {
  public:
    static constexpr double kDefaultThumbSide = 31;
    static constexpr double kTrackHeight = 2;
    // setValue(animated) outside an animation block crosses the whole track in this time.
    static constexpr double kFullTravelDuration = 0.3;
    // A touch this close around the thumb picks it up (points).
    static constexpr double kThumbTouchMargin = 10;
    static constexpr gfx::Color kDefaultMinimumTrackTint = gfx::Color::rgba(0, 122 / 255.0, 1);
    static constexpr gfx::Color kDefaultMaximumTrackTint =
        gfx::Color::rgba(183 / 255.0, 183 / 255.0, 183 / 255.0);

    using Action = std::function<void(Slider&)>;

    explicit Slider(gfx::Rect frame = {});
    ~Slider() override;

    float value() const { return value_; }
    // Pinned to [minimum, maximum]; sends no action. Animated moves the thumb
    // within the enclosing animation block, or on its own at a fixed speed.
    void setValue(float value, bool animated = false);
    float minimumValue() const { return minimum_; }
    // Raises the maximum to match if needed, and pins the value.
    void setMinimumValue(float minimum);
    float maximumValue() const { return maximum_; }
    // Lowers the minimum to match if needed, and pins the value.
    void setMaximumValue(float maximum);
    bool isContinuous() const { return continuous_; }
    void setContinuous(bool continuous) { continuous_ = continuous; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool isHighlighted() const { return highlighted_; }
    // ControlState bits.
    unsigned state() const;

    void setThumbImage(gfx::ImageRef image, unsigned state);
    // The image set for exactly this state, if any (an empty pointer: blank).
    std::optional<gfx::ImageRef> thumbImageForState(unsigned state) const;
    // The image shown now, the built-in knob included; empty when blank.
    gfx::ImageRef currentThumbImage() const;
    void setMinimumTrackImage(gfx::ImageRef image, unsigned state);
    void setMaximumTrackImage(gfx::ImageRef image, unsigned state);
    gfx::Color minimumTrackTintColor() const { return minimumTint_; }
    void setMinimumTrackTintColor(gfx::Color color);
    gfx::Color maximumTrackTintColor() const { return maximumTint_; }
    void setMaximumTrackTintColor(gfx::Color color);

    virtual gfx::Rect trackRectForBounds(gfx::Rect bounds) const;
    virtual gfx::Rect thumbRectForBounds(gfx::Rect bounds, gfx::Rect trackRect, float value) const;

    // `action` runs on value changes from the user's drags while `target` lives.
    void addTarget(std::weak_ptr<const void> target, Action action);
    void removeTarget(const void* target);

    void layoutSubviews() override;
    void drawContent(gfx::DrawingContext& context, const PresentationState& state) const override;
    bool hasContent() const override { return true; }
    void touchesBegan(const std::vector<std::shared_ptr<Touch>>& touches, const Event& event) override;
    void touchesMoved(const std::vector<std::shared_ptr<Touch>>& touches, const Event& event) override;
    void touchesEnded(const std::vector<std::shared_ptr<Touch>>& touches, const Event& event) override;
    void touchesCancelled(const std::vector<std::shared_ptr<Touch>>& touches, const Event& event) override;
    std::string className() const override { return "Slider"; }

  private:
    using StateImages = std::map<unsigned, gfx::ImageRef>;
    static std::optional<gfx::ImageRef> imageFor(const StateImages& images, unsigned state);
    // The built-in round white knob at the main screen's scale.
    static gfx::ImageRef defaultThumbImage();
    float pinned(float value) const;
    void placeThumb();
    void setHighlighted(bool highlighted);
    void stateDidChange();
    void sendValueChanged();
    void drawTrackPart(gfx::DrawingContext& context, const gfx::Rect& part, const StateImages& images,
                       gfx::Color tint) const;

    float value_ = 0;
    float minimum_ = 0;
    float maximum_ = 1;
    bool continuous_ = true;
    bool enabled_ = true;
    bool highlighted_ = false;
    StateImages thumbImages_, minimumTrackImages_, maximumTrackImages_;
    gfx::Color minimumTint_ = kDefaultMinimumTrackTint;
    gfx::Color maximumTint_ = kDefaultMaximumTrackTint;
    std::shared_ptr<ImageView> thumbView_;
    struct Target {
        std::weak_ptr<const void> target;
        Action action;
    };
    std::vector<Target> targets_;
    // A drag of the thumb: where the finger holds the thumb, and the value at touch-down.
    bool tracking_ = false;
    double grabOffset_ = 0;
    float valueAtTouchDown_ = 0;
};

} // namespace ui
