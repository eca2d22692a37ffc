#pragma once
// The drawing properties of a view (one layer per view, owned by it and living
// exactly as long). position is the view's center and masksToBounds its
// clipsToBounds: the same storage, seen from the layer.
//
// Layer animations are kept by key; adding one under a key that is in use
// replaces the old one (whose stop handler hears finished = false). A finished
// animation is removed on the main queue at its end time, and its stop
// handler hears finished = true. Main thread only.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/AnimatedProperty.h"
#include "platform/ui/Forward.h"

namespace base {
class Timer;
}

namespace ui {

class Layer {
  public:
    explicit Layer(View& owner) : owner_(owner) {}
    ~Layer();
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    View& view() const { return owner_; }

    // Points. Animatable inside View::animate blocks.
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double r);
    // Points; the border is drawn above the content, inside the bounds.
    double borderWidth() const { return borderWidth_; }
    void setBorderWidth(double w);
    // Opaque black by default, as the platform.
    gfx::Color borderColor() const { return borderColor_; }
    void setBorderColor(gfx::Color c);
    bool masksToBounds() const;
    void setMasksToBounds(bool m);
    // Sorts siblings for drawing only (higher on top; equal keeps subview
    // order); hit testing ignores it.
    double zPosition() const { return zPosition_; }
    void setZPosition(double z);
    gfx::Point position() const;
    void setPosition(gfx::Point p);
    // Unit coordinates of bounds; the transform is applied about it and
    // position names where it sits in the superview.
    gfx::Point anchorPoint() const { return anchorPoint_; }
    void setAnchorPoint(gfx::Point a);

    // Key-value reading of the model. "transform.scale" answers the average of
    // the x, y and z scale factors (z is 1 for a 2-D transform, so a uniform
    // 2-D scale s reads (2s + 1) / 3); "transform.scale.x" / ".y" the axis
    // factors; also "position", "position.x", "position.y", "opacity",
    // "cornerRadius", "zPosition", "borderWidth". Unknown paths answer nothing.
    std::optional<double> valueForKeyPath(const std::string& keyPath) const;

    void addAnimation(std::shared_ptr<BasicAnimation> animation, const std::string& key);
    void removeAnimationForKey(const std::string& key);
    void removeAllAnimations();
    std::shared_ptr<const BasicAnimation> animationForKey(const std::string& key) const;
    std::vector<std::string> animationKeys() const;
    bool hasRunningAnimations() const { return !animations_.empty(); }

  private:
    friend class View;
    struct Entry {
        std::shared_ptr<BasicAnimation> animation;
        AnimatedProperty property; // what its key path moves
        std::shared_ptr<base::Timer> endTimer;
    };
    void finish(const std::string& key, bool finished);

    View& owner_;
    double cornerRadius_ = 0;
    double borderWidth_ = 0;
    gfx::Color borderColor_ = gfx::Color::black();
    double zPosition_ = 0;
    gfx::Point anchorPoint_{0.5, 0.5};
    std::map<std::string, Entry> animations_;
};

} // namespace ui
