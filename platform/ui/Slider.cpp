/*
 * Keeps a number within a range and shows it as a thumb on a two-part track that the user can
 * drag. Programmatic changes and drags both go through setValue, which pins the number, marks the
 * view for redrawing and places the thumb; only the drag handlers go on to notify targets.
 * Placement, hit testing and dragging share trackRectForBounds and thumbRectForBounds, so an
 * override of either changes them together. Enabling, highlighting and thumb image changes go
 * through stateDidChange, because the images for a new state may have other sizes.
 */
#include "platform/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/DrawingContext.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Touch.h"

namespace ui {

// While the constructor runs, virtual calls resolve to this class, so a subclass's track or thumb
// geometry takes effect only from a later placement.
Slider::Slider(gfx::Rect frame) : View(frame), thumbView_(std::make_shared<ImageView>()) {
    stateDidChange();
}

Slider::~Slider() = default;

float Slider::pinned(float value) const {
    // NaN compares false with both bounds, so std::clamp would let it through. The clamp also
    // needs minimum_ <= maximum_, which both range setters maintain.
    if (std::isnan(value))
        return minimum_;
    return std::clamp(value, minimum_, maximum_);
}

void Slider::setValue(float value, bool animated) {
    value = pinned(value);
    // The comparison follows the pinning, so asking for 2 on a 0 to 1 slider already at 1 changes
    // nothing.
    if (value == value_)
        return;
    const double range = maximum_ - minimum_;
    // Measured before value_ is overwritten. Going from 0.25 to 0.75 on a 0 to 1 range is a
    // distance of 0.5, so the animation lasts 0.15 seconds.
    const double distance = range > 0 ? std::fabs(value - value_) / range : 0;
    value_ = value;
    setNeedsDisplay();
    if (animated)
        animate(kFullTravelDuration * distance, 0, 0, [this] { placeThumb(); });
    else
        placeThumb();
}

void Slider::setMinimumValue(float minimum) {
    if (std::isnan(minimum))
        return;
    minimum_ = minimum;
    // A minimum of 3 set over a maximum of 1 moves both to 3. The range is then empty and the
    // value becomes 3.
    maximum_ = std::max(maximum_, minimum_);
    setValue(value_);
    placeThumb();
    setNeedsDisplay();
}

void Slider::setMaximumValue(float maximum) {
    if (std::isnan(maximum))
        return;
    maximum_ = maximum;
    minimum_ = std::min(minimum_, maximum_);
    setValue(value_);
    // setValue returns early when the value still fits, yet the thumb must move: 0.5 is halfway
    // along 0 to 1 but a quarter of the way along 0 to 2.
    placeThumb();
    setNeedsDisplay();
}

void Slider::setEnabled(bool enabled) {
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    // Disabling ends a drag in progress: its later moves and lift are passed to View and send no
    // action.
    if (!enabled_)
        tracking_ = false;
    stateDidChange();
}

// The bits combine, so a highlighted and disabled slider has state 3. Image lookup then tries key
// 3 and Normal, not the two single-bit states.
unsigned Slider::state() const {
    unsigned s = ControlState::Normal;
    if (highlighted_)
        s |= ControlState::Highlighted;
    if (!enabled_)
        s |= ControlState::Disabled;
    return s;
}

void Slider::setHighlighted(bool highlighted) {
    if (highlighted == highlighted_)
        return;
    highlighted_ = highlighted;
    stateDidChange();
}

void Slider::stateDidChange() {
    thumbView_->setImage(currentThumbImage());
    placeThumb();
    setNeedsDisplay();
}

// The result has three cases: no value means nothing was set and the caller uses its default, an
// empty pointer means deliberately blank, and otherwise there is an image to draw.
std::optional<gfx::ImageRef> Slider::imageFor(const StateImages& images, unsigned state) {
    if (auto it = images.find(state); it != images.end())
        return it->second;
    if (auto it = images.find(ControlState::Normal); it != images.end())
        return it->second;
    return std::nullopt;
}

void Slider::setThumbImage(gfx::ImageRef image, unsigned state) {
    thumbImages_[state] = std::move(image);
    stateDidChange();
}

std::optional<gfx::ImageRef> Slider::thumbImageForState(unsigned state) const {
    auto it = thumbImages_.find(state);
    if (it == thumbImages_.end())
        return std::nullopt;
    return it->second;
}

gfx::ImageRef Slider::currentThumbImage() const {
    // An empty pointer counts as a value here, so a blank thumb does not fall back to the knob.
    // The argument is evaluated even when an image is set, which the knob's cache keeps cheap.
    return imageFor(thumbImages_, state()).value_or(defaultThumbImage());
}

void Slider::setMinimumTrackImage(gfx::ImageRef image, unsigned state) {
    minimumTrackImages_[state] = std::move(image);
    placeThumb();
    setNeedsDisplay();
}

void Slider::setMaximumTrackImage(gfx::ImageRef image, unsigned state) {
    maximumTrackImages_[state] = std::move(image);
    placeThumb();
    setNeedsDisplay();
}

void Slider::setMinimumTrackTintColor(gfx::Color color) {
    minimumTint_ = color;
    setNeedsDisplay();
}

void Slider::setMaximumTrackTintColor(gfx::Color color) {
    maximumTint_ = color;
    setNeedsDisplay();
}

// The knob is shared by all sliders and redrawn only when the main screen's scale differs from the
// one it was made at.
gfx::ImageRef Slider::defaultThumbImage() {
    static double madeAtScale = 0;
    static gfx::ImageRef knob;
    const double scale = Screen::main().scale();
    if (knob && madeAtScale == scale)
        return knob;
    const double side = kDefaultThumbSide;
    gfx::ImageContext canvas({side, side}, scale);
    gfx::DrawingContext& c = canvas.drawing();
    const double inset = 1.5;
    // A soft drop shadow under a white disc with a hairline edge.
    c.setFillColor(gfx::Color::grey(0, 0.12));
    c.beginPath();
    c.addRoundedRect({inset, inset + 1, side - 2 * inset, side - 2 * inset}, side / 2);
    c.fillPath();
    c.setFillColor(gfx::Color::white());
    c.beginPath();
    c.addRoundedRect({inset, inset, side - 2 * inset, side - 2 * inset}, side / 2);
    c.fillPath();
    c.setStrokeColor(gfx::Color::grey(0, 0.2));
    c.setLineWidth(0.5);
    c.beginPath();
    // The extra 0.25 is half the line width, so the outer edge of the stroke meets the edge of the
    // white disc instead of spilling over it.
    c.addRoundedRect({inset + 0.25, inset + 0.25, side - 2 * inset - 0.5, side - 2 * inset - 0.5}, side / 2);
    c.strokePath();
    knob = canvas.image();
    madeAtScale = scale;
    return knob;
}

gfx::Rect Slider::trackRectForBounds(gfx::Rect bounds) const {
    double height = kTrackHeight;
    // Blank images are skipped and leave the height alone. The lookup uses the current state, so
    // the track can change height when the slider is highlighted or disabled.
    for (const auto* images : {&minimumTrackImages_, &maximumTrackImages_})
        if (auto image = imageFor(*images, state()); image && *image)
            height = std::max(height, (*image)->size().height);
    return {bounds.minX(), bounds.midY() - height / 2, bounds.width(), height};
}

gfx::Rect Slider::thumbRectForBounds(gfx::Rect, gfx::Rect trackRect, float value) const {
    gfx::Size size{kDefaultThumbSide, kDefaultThumbSide};
    if (auto image = imageFor(thumbImages_, state()); image && *image)
        size = (*image)->size();
    const double range = double(maximum_) - double(minimum_);
    // With a 200 point track, a 31 point thumb and a value of 0.5 on 0 to 1, the left edge is 0.5
    // * 169 = 84.5 and the centre 100. An empty range puts the thumb at the left end.
    const double fraction = range > 0 ? std::clamp((double(value) - minimum_) / range, 0.0, 1.0) : 0;
    return {trackRect.minX() + fraction * (trackRect.width() - size.width),
            trackRect.midY() - size.height / 2, size.width, size.height};
}

void Slider::placeThumb() {
    // A view cannot be a superview while it is being made, so the thumb joins at the first placement after.
    if (!thumbView_->superview() && !weak_from_this().expired())
        insertSubviewAtIndex(thumbView_, 0);
    const gfx::Rect b = bounds();
    thumbView_->setFrame(thumbRectForBounds(b, trackRectForBounds(b), value_));
}

void Slider::layoutSubviews() {
    View::layoutSubviews();
    placeThumb();
}

void Slider::drawTrackPart(gfx::DrawingContext& context, const gfx::Rect& part, const StateImages& images,
                           gfx::Color tint) const {
    if (part.isEmpty())
        return;
    if (auto image = imageFor(images, state())) {
        // A blank image ends the drawing here; the tint is used only when neither this state nor
        // Normal has an entry.
        if (!*image)
            return;
        const double h = (*image)->size().height;
        // The image is stretched to the width of the part but keeps its own height, centred on the
        // track.
        context.drawImage(image->get(), {part.minX(), part.midY() - h / 2, part.width(), h});
        return;
    }
    context.setFillColor(tint);
    context.beginPath();
    context.addRoundedRect(part, part.height() / 2);
    context.fillPath();
}

// The parameter hides the state() method in this body; the helpers it calls still choose images by
// the control state.
void Slider::drawContent(gfx::DrawingContext& context, const PresentationState& state) const {
    const gfx::Rect track = trackRectForBounds(state.bounds);
    // The split follows the thumb as shown, so the track keeps up with an animated move.
    const double split = std::clamp(thumbView_->presentation().center.x, track.minX(), track.maxX());
    drawTrackPart(context, {track.minX(), track.minY(), split - track.minX(), track.height()},
                  minimumTrackImages_, minimumTint_);
    drawTrackPart(context, {split, track.minY(), track.maxX() - split, track.height()}, maximumTrackImages_,
                  maximumTint_);
}

void Slider::addTarget(std::weak_ptr<const void> target, Action action) {
    // Duplicates are not checked: a target added twice has its action run twice, and removeTarget
    // drops both entries.
    targets_.push_back({std::move(target), std::move(action)});
}

void Slider::removeTarget(const void* target) {
    std::erase_if(targets_, [target](const Target& t) {
        auto alive = t.target.lock();
        return !alive || alive.get() == target;
    });
}

void Slider::sendValueChanged() {
    // Holding a shared pointer keeps the slider alive even if an action releases the last outside
    // reference. It requires the slider to be owned by a shared pointer.
    auto self = std::static_pointer_cast<Slider>(shared_from_this());
    // Because the copy is walked, a target removed by an earlier action is still called in this
    // round if it is alive, and one added now waits for the next.
    const auto targets = targets_; // an action may add or remove targets
    for (const auto& t : targets)
        if (auto alive = t.target.lock())
            t.action(*self);
    std::erase_if(targets_, [](const Target& t) { return t.target.expired(); });
}

void Slider::touchesBegan(const std::vector<std::shared_ptr<Touch>>& touches, const Event& event) {
    const gfx::Rect b = bounds();
    const gfx::Rect thumb = thumbRectForBounds(b, trackRectForBounds(b), value_);
    const gfx::Point p = touches.empty() ? gfx::Point{} : touches.front()->locationInView(this);
    // The margin widens the 31 point knob to a 51 point square. Touches outside it go to View, so
    // tapping the track does not move the thumb.
    if (!enabled_ || touches.empty() || !thumb.insetBy(-kThumbTouchMargin, -kThumbTouchMargin).contains(p))
        return View::touchesBegan(touches, event);
    tracking_ = true;
    // Remembering the offset stops the thumb from jumping to centre itself under the finger on the
    // first move.
    grabOffset_ = p.x - thumb.midX();
    valueAtTouchDown_ = value_;
    setHighlighted(true);
}

void Slider::touchesMoved(const std::vector<std::shared_ptr<Touch>>& touches, const Event& event) {
    if (!tracking_ || touches.empty())
        return View::touchesMoved(touches, event);
    const gfx::Rect b = bounds();
    const gfx::Rect track = trackRectForBounds(b);
    const double thumbWidth = thumbRectForBounds(b, track, value_).width();
    const double travel = track.width() - thumbWidth;
    const double centre = touches.front()->locationInView(this).x - grabOffset_;
    // This inverts thumbRectForBounds: on a 200 point track with a 31 point thumb, a centre at 100
    // gives (100 - 15.5) / 169 = 0.5. A finger beyond the ends gives a fraction outside 0 to 1,
    // which setValue pins.
    const double fraction = travel > 0 ? (centre - track.minX() - thumbWidth / 2) / travel : 0;
    const float before = value_;
    performWithoutAnimation([&] { setValue(float(minimum_ + fraction * (double(maximum_) - minimum_))); });
    // Once the value is pinned at an end, dragging further leaves it equal to before and sends
    // nothing.
    if (continuous_ && value_ != before)
        sendValueChanged();
}

void Slider::touchesEnded(const std::vector<std::shared_ptr<Touch>>& touches, const Event& event) {
    if (!tracking_)
        return View::touchesEnded(touches, event);
    tracking_ = false;
    setHighlighted(false);
    // Compared with the value at touch-down, so dragging away and back to the same value sends no
    // action.
    if (!continuous_ && value_ != valueAtTouchDown_)
        sendValueChanged();
}

// A cancelled drag keeps the value it had reached and sends no action from here.
void Slider::touchesCancelled(const std::vector<std::shared_ptr<Touch>>& touches, const Event& event) {
    if (!tracking_)
        return View::touchesCancelled(touches, event);
    tracking_ = false;
    setHighlighted(false);
}

} // namespace ui
