#pragma once
// The view properties an animation can move. Their key path texts ("center",
// "opacity", ...) appear only where a name comes in or goes out: a layer
// animation's key path, the dump, log lines.
#include <optional>
#include <string>

namespace ui {

enum class AnimatedProperty { Center, Bounds, Transform, Alpha, BackgroundColor, CornerRadius };

// The property's name as a block animation records it: "center", "bounds",
// "transform", "alpha", "backgroundColor", "cornerRadius".
const char* animatedPropertyName(AnimatedProperty property);

// The property a layer animation's key path moves: "position" the center,
// "opacity" the alpha. Nothing for any other path.
std::optional<AnimatedProperty> propertyForLayerKeyPath(const std::string& keyPath);

} // namespace ui
