#pragma once
// The player's volume control. It always shows the system output volume: it
// follows the system's volume-change notification and glides its thumb there,
// whatever changed the volume. The thumb is an image view with the drawn
// speaker (QVVolumeAnimation) in thumbColor, not the base slider's knob.
//
// A finger anywhere on the slider keeps the shell's volume overlay away; its
// first move sets the volume once to the level under it; the lift lets the
// overlay back 2.5 s later. The shell's media controller ("SBMediaController")
// and overlay controller ("SBHUDController") are looked up by name at every
// use; without them the slider shows 0 and a slide changes nothing.
#include "controls/QVTouchDownRecogniser.h"
#include "platform/graphics/Color.h"
#include "platform/ui/Slider.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace ui {
class ImageView;
}

class QVVolumeSlider : public ui::Slider {
    struct Token {};

  public:
    static constexpr const char* kVolumeDidChangeNotification =
        "AVSystemController_SystemVolumeDidChangeNotification";
    static constexpr double kGlideDuration = 0.25; // seconds
    static constexpr double kHUDReturnDelay = 2.5; // seconds after the lift
    // The hit area reaches this far out left and right, and this far in at top and bottom (points).
    static constexpr double kHitOutset = 20;
    static constexpr double kHitInset = 5;

    // Builds the slider with its thumb view and recogniser, starts following
    // the system volume and shows the current one.
    static std::shared_ptr<QVVolumeSlider> initWithFrame(gfx::Rect frame);
    QVVolumeSlider(Token, gfx::Rect frame);
    ~QVVolumeSlider() override;

    // Moves value and thumb to the system volume over kGlideDuration.
    void updateValueAnimated();
    // Puts the thumb view at the place for value, with a freshly drawn speaker.
    void slideImage();
    // Stores the colour and redraws the thumb where it is.
    void updateThumbColor(std::optional<gfx::Color> color);
    // The base's knob rectangle for the current system volume.
    gfx::Rect thumbRect() const;
    // The recogniser's action.
    void tapAndSlide(QVTouchDownRecogniser& recogniser);

    // Bounds grown by kHitOutset left and right and shrunk by kHitInset at top and bottom.
    bool pointInside(gfx::Point point, const ui::Event* event) override;

    bool isChangingVolume() const { return isChangingVolume_; }
    void setIsChangingVolume(bool changing) { isChangingVolume_ = changing; }
    const std::shared_ptr<QVTouchDownRecogniser>& sliderRecognizer() const { return sliderRecognizer_; }
    void setSliderRecognizer(std::shared_ptr<QVTouchDownRecogniser> recogniser) {
        sliderRecognizer_ = std::move(recogniser);
    }
    // Nothing until the first updateThumbColor: the speaker is then grey.
    std::optional<gfx::Color> thumbColor() const { return thumbColor_; }
    void setThumbColor(std::optional<gfx::Color> color) { thumbColor_ = color; }
    const std::shared_ptr<ui::ImageView>& thumbImageView() const { return thumbImageView_; }
    void setThumbImageView(std::shared_ptr<ui::ImageView> view) { thumbImageView_ = std::move(view); }

    std::string className() const override { return "QVVolumeSlider"; }

  private:
    bool isChangingVolume_ = false;
    std::shared_ptr<QVTouchDownRecogniser> sliderRecognizer_;
    std::optional<gfx::Color> thumbColor_;
    std::shared_ptr<ui::ImageView> thumbImageView_;
    uint64_t volumeObserver_ = 0;
};
