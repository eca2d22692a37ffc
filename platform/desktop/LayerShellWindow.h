#pragma once
// The player's own surface on a Wayland compositor that has the layer shell
// (zwlr_layer_shell_v1): a layer surface of the top layer, above the windows,
// on every workspace and in no task switcher, exactly the player's frame, its
// input region the rounded square (clicks around the corners reach what is
// below) and its pixels premultiplied ARGB (the renderer's backdrop clear, so
// the corners and what the player leaves see-through show the desktop), the
// keyboard only when the person gives it the focus (on demand, where the
// compositor offers that: Q and Escape quit, Tab follows the next player).
//
// Place: anchored to the top left corner, the frame's place is the margins
// from the display's usable area (the compositor keeps panels' exclusive zones
// out of it), so coordinates here are points of that area, origin (0, 0).
// Each display's usable area is what the compositor configures an unmapped
// layer surface anchored to all four edges to; a panel that comes or goes
// changes it.
//
// Scale: the buffer has the display's scale (wl_output's whole factor, or the
// compositor's preferred fractional scale with a viewport where it offers
// wp_fractional_scale_v1 and wp_viewporter); a change of either is a change of
// the displays for the session, which then draws at the new scale.
//
// Input: pointer, touch and touchpad pinch (zwp_pointer_gestures_v1) come in
// surface coordinates; each event is placed with the frame the compositor had
// applied when it sent it (a commit is known applied when the sync that
// follows it returns), so a surface moving under a drag does not shift them.
// While a button or finger is down the compositor keeps sending to this
// surface (its implicit grab).
//
// Bounds: at most kMaximumOutputs displays, kMaximumFingers fingers and
// kMaximumBuffers buffers; scales above kMaximumScale are taken as it. Past a
// bound, one log line and the rest is left out.
//
// Main thread only.
#include "platform/desktop/PlayerSurface.h"

#include <cstddef>
#include <memory>
#include <string>

namespace desktop {

class LayerShellWindow final : public PlayerSurface {
  public:
    static constexpr std::size_t kMaximumOutputs = 16;
    static constexpr std::size_t kMaximumFingers = 10;
    static constexpr std::size_t kMaximumBuffers = 3;
    static constexpr double kMaximumScale = 4;

    explicit LayerShellWindow(std::string title);
    ~LayerShellWindow() override;
    LayerShellWindow(const LayerShellWindow&) = delete;
    LayerShellWindow& operator=(const LayerShellWindow&) = delete;

    // Whether WAYLAND_DISPLAY names a compositor that offers the layer shell (connects and
    // leaves again).
    static bool isAvailable();

    bool open() override;
    bool isTranslucent() const override { return true; }
    int connectionDescriptor() const override;
    void pumpEvents() override;
    bool flushBeforeWaiting() override;
    std::vector<DisplayLayout::Display> displays() const override;
    void useDisplay(const DisplayLayout::Display& display) override;
    void show(const Frame& frame, double radius, cairo_surface_t* image, gfx::Point imageOrigin,
              double imageScale, const std::vector<Frame>& areas) override;
    void hide() override;
    bool isShown() const override { return shown_; }
    const Frame& frame() const override { return frame_; }
    void invalidate() override { stale_ = true; }
    bool isStale() const override { return stale_; }

    // The protocol's state and its listeners.
    struct Wayland;

  private:
    std::string title_;
    std::unique_ptr<Wayland> wl_;
    Frame frame_;
    bool shown_ = false;
    bool stale_ = true;
};

} // namespace desktop
