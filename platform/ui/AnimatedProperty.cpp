/*
 * Turns animated properties into printable names and layer key paths into properties. The two use
 * different words: Center prints as "center" but is found from "position", so no printed name can
 * be fed back into the lookup.
 */
#include "platform/ui/AnimatedProperty.h"

namespace ui {

const char* animatedPropertyName(AnimatedProperty property) {
    switch (property) {
    case AnimatedProperty::Center:
        return "center";
    case AnimatedProperty::Bounds:
        return "bounds";
    case AnimatedProperty::Transform:
        return "transform";
    case AnimatedProperty::Alpha:
        return "alpha";
    case AnimatedProperty::BackgroundColor:
        return "backgroundColor";
    case AnimatedProperty::CornerRadius:
        return "cornerRadius";
    }
    // Reached only by a value that is none of the enumerators.
    return "?";
}

std::optional<AnimatedProperty> propertyForLayerKeyPath(const std::string& keyPath) {
    if (keyPath == "position")
        return AnimatedProperty::Center;
    if (keyPath == "opacity")
        return AnimatedProperty::Alpha;
    return std::nullopt;
}

} // namespace ui
