#pragma once
// Forward declarations of the toolkit's types, so headers can name them without
// pulling each other in.

namespace gfx {
class DrawingContext;
class Image;
} // namespace gfx

namespace ui {
class AnimationGroup;
class Animator;
class Application;
class BasicAnimation;
class DisplayTracker;
class Event;
class GestureRecognizer;
class Layer;
class Screen;
class Touch;
class View;
class ViewController;
class Window;
struct AnimationRecord;
struct PresentationState;
struct TransitionRecord;
} // namespace ui
