/*
 * Turns a view and everything below it into nested dump values, one dictionary per view. The view
 * overload of describe fills in the keys common to all views, then the animations running at now_,
 * the gesture recognisers and the subviews, calling itself for each subview, and leaves the keys
 * of particular kinds to describeKind. The small converters give geometry and colours a fixed
 * array form. One describer holds one time, so the whole tree is judged at the same moment.
 */
#include "apps/springboard-sim/ViewDescriber.h"

#include "platform/runtime/KeyValue.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Slider.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace sim {

namespace {

base::Value point(gfx::Point p) {
    return base::Array{p.x, p.y};
}
// Flattened to x, y, width, height: a 30 by 40 rectangle at (10, 20) becomes [10, 20, 30, 40].
base::Value rect(const gfx::Rect& r) {
    return base::Array{r.origin.x, r.origin.y, r.size.width, r.size.height};
}
base::Value color(const gfx::Color& c) {
    return base::Array{c.red, c.green, c.blue, c.alpha};
}
// An unset colour becomes an empty value instead of being left out, so the key is still there for
// a reader of the dump.
base::Value color(const std::optional<gfx::Color>& c) {
    return c ? color(*c) : base::Value();
}
base::Value transform(const gfx::AffineTransform& t) {
    return base::Array{t.a, t.b, t.c, t.d, t.tx, t.ty};
}

// The type held by the variant picks the converter at compile time. The last branch hands whatever
// is left to color, so an alternative added to the variant needs a branch of its own unless color
// accepts it.
base::Value animatable(const ui::AnimatableValue& v) {
    return std::visit(
        [](const auto& x) -> base::Value {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, double>)
                return x;
            else if constexpr (std::is_same_v<T, gfx::Point>)
                return point(x);
            else if constexpr (std::is_same_v<T, gfx::Rect>)
                return rect(x);
            else if constexpr (std::is_same_v<T, gfx::AffineTransform>)
                return transform(x);
            else
                return color(x);
        },
        v);
}

// The switch has no default, which lets a compiler warn when a curve is added without a name; the
// return after it covers a value outside the listed ones.
const char* curveName(ui::AnimationCurve curve) {
    switch (curve) {
    case ui::AnimationCurve::EaseInOut:
        return "easeInOut";
    case ui::AnimationCurve::EaseIn:
        return "easeIn";
    case ui::AnimationCurve::EaseOut:
        return "easeOut";
    case ui::AnimationCurve::Linear:
        return "linear";
    }
    return "unknown";
}

// The casts also match derived classes, so a subclass of Label gets the label's keys. The tests
// are separate, not an else chain, so a view that fits several kinds collects the keys of each.
void describeKind(const ui::View& view, base::Dictionary& d) {
    if (auto* label = dynamic_cast<const ui::Label*>(&view)) {
        d["text"] = label->text();
        d["textColor"] = color(label->textColor());
        // A label without a font keeps both font keys, with empty values, and its font is never
        // dereferenced.
        d["fontName"] = label->font() ? base::Value(label->font()->name()) : base::Value();
        d["fontSize"] = label->font() ? base::Value(label->font()->pointSize()) : base::Value();
        d["textAlignment"] = int(label->textAlignment());
    }
    if (auto* imageView = dynamic_cast<const ui::ImageView*>(&view)) {
        // A missing image is written as null, which tells an empty image view from a view that is
        // no image view and has no such key.
        if (const auto& image = imageView->image())
            d["image"] = base::Dictionary{{"size", base::Array{image->size().width, image->size().height}},
                                          {"scale", image->scale()}};
        else
            d["image"] = nullptr;
        d["contentMode"] = int(imageView->contentMode());
    }
    if (auto* progress = dynamic_cast<const ui::ProgressView*>(&view)) {
        d["progress"] = progress->progress();
        d["progressTintColor"] = color(progress->progressTintColor());
        d["trackTintColor"] = color(progress->trackTintColor());
    }
    if (auto* slider = dynamic_cast<const ui::Slider*>(&view)) {
        d["value"] = double(slider->value());
        d["minimumValue"] = double(slider->minimumValue());
        d["maximumValue"] = double(slider->maximumValue());
    }
    if (auto* window = dynamic_cast<const ui::Window*>(&view)) {
        d["windowLevel"] = window->windowLevel();
        d["orientation"] = int(window->orientation());
    }
}

} // namespace

std::string ViewDescriber::className(const ui::View& view) {
    if (rt::Class* cls = rt::classOf(view))
        return cls->name();
    return view.className();
}

// Needs no time, so it is static. The class name falls back as className does for views, and the
// state is written as the number of its enumerator.
base::Value ViewDescriber::describe(const ui::GestureRecognizer& recognizer) {
    rt::Class* cls = rt::classOf(recognizer);
    return base::Dictionary{{"class", cls ? cls->name() : recognizer.className()},
                            {"enabled", recognizer.isEnabled()},
                            {"state", int(recognizer.state())}};
}

base::Value ViewDescriber::describe(const ui::View& view) const {
    base::Dictionary d;
    d["class"] = className(view);
    auto superview = view.superview();
    // For a view at the top of its tree this is an empty value, and the list of ancestors below is
    // empty too.
    d["superview"] = superview ? base::Value(className(*superview)) : base::Value();
    // Nearest first: for a label in a panel in a window the list is the panel's class, then the
    // window's.
    base::Array ancestors;
    for (auto v = superview; v; v = v->superview())
        ancestors.push_back(className(*v));
    d["superviews"] = std::move(ancestors);
    d["frame"] = rect(view.frame());
    d["bounds"] = rect(view.bounds());
    d["center"] = point(view.center());
    d["transform"] = transform(view.transform());
    d["alpha"] = view.alpha();
    d["hidden"] = view.isHidden();
    d["userInteractionEnabled"] = view.isUserInteractionEnabled();
    d["clipsToBounds"] = view.clipsToBounds();
    d["backgroundColor"] = color(view.backgroundColor());
    const ui::Layer& layer = view.layer();
    d["cornerRadius"] = layer.cornerRadius();
    d["borderWidth"] = layer.borderWidth();
    d["borderColor"] = color(layer.borderColor());
    d["zPosition"] = layer.zPosition();

    base::Array animations;
    for (const auto& key : layer.animationKeys()) {
        auto a = layer.animationForKey(key);
        // The layer may still hold a key whose animation is not running at now_; such an entry is
        // passed over, so the list shows what is moving and not what has been added.
        if (!a || !a->isRunningAt(now_))
            continue;
        // Either end of an animation may be unset; it then appears as an empty value.
        animations.emplace_back(
            base::Dictionary{{"key", key},
                             {"keyPath", a->keyPath()},
                             {"duration", a->duration()},
                             {"autoreverses", a->autoreverses()},
                             {"repeatCount", a->repeatCount()},
                             {"from", a->fromValue() ? animatable(*a->fromValue()) : base::Value()},
                             {"to", a->toValue() ? animatable(*a->toValue()) : base::Value()}});
    }
    d["animations"] = std::move(animations);

    base::Array propertyAnimations;
    // These records are kept by the view itself, apart from the layer's keyed animations, so both
    // lists have to be read to know whether a view is moving. The same time test applies to them.
    for (const auto& r : view.animationRecords()) {
        if (!r.isRunningAt(now_))
            continue;
        propertyAnimations.push_back(base::Dictionary{{"property", ui::animatedPropertyName(r.property)},
                                                      {"duration", r.duration},
                                                      {"delay", r.delay},
                                                      {"curve", curveName(r.curve)}});
    }
    d["propertyAnimations"] = std::move(propertyAnimations);

    base::Array recognizers;
    for (const auto& r : view.gestureRecognizers())
        recognizers.push_back(describe(*r));
    d["gestureRecognizers"] = std::move(recognizers);

    base::Array subviews;
    // Each subview is described in full, in the order the view lists them, and the recursion ends
    // at views that have none. The same describer is used, so now_ carries down unchanged.
    for (const auto& s : view.subviews())
        subviews.push_back(describe(*s));
    d["subviews"] = std::move(subviews);

    // Runs last and writes into the same dictionary, so a key added there under a name used above
    // would replace the common value.
    describeKind(view, d);
    return d;
}

} // namespace sim
