/*
 * Packs the animation flags, a timing curve and a transition kind into one unsigned value. Single
 * flags take bits 0 to 8, the curve is a number in bits 16 to 19 and the transition a number in
 * bits 20 to 23, so one of each can be joined with a bitwise or.
 */
#pragma once
// Option bits of View::animate / View::transition and the timing curves, with
// the platform's raw values.

namespace ui {

enum class AnimationCurve { EaseInOut = 0, EaseIn = 1, EaseOut = 2, Linear = 3 };

namespace AnimationOption {
inline constexpr unsigned LayoutSubviews = 1u << 0;
inline constexpr unsigned AllowUserInteraction = 1u << 1;
inline constexpr unsigned BeginFromCurrentState = 1u << 2;
inline constexpr unsigned Repeat = 1u << 3;
inline constexpr unsigned Autoreverse = 1u << 4;
inline constexpr unsigned OverrideInheritedDuration = 1u << 5;
inline constexpr unsigned OverrideInheritedCurve = 1u << 6;
inline constexpr unsigned AllowAnimatedContent = 1u << 7;
inline constexpr unsigned ShowHideTransitionViews = 1u << 8;

inline constexpr unsigned CurveEaseInOut = 0u << 16;
inline constexpr unsigned CurveEaseIn = 1u << 16;
inline constexpr unsigned CurveEaseOut = 2u << 16;
inline constexpr unsigned CurveLinear = 3u << 16;
// Curves are numbers, not flags: compare the masked field, since CurveEaseInOut is 0 and
// CurveLinear contains the bits of both other curves.
inline constexpr unsigned CurveMask = 0xFu << 16;

inline constexpr unsigned TransitionNone = 0u << 20;
inline constexpr unsigned TransitionFlipFromLeft = 1u << 20;
inline constexpr unsigned TransitionFlipFromRight = 2u << 20;
inline constexpr unsigned TransitionCurlUp = 3u << 20;
inline constexpr unsigned TransitionCurlDown = 4u << 20;
inline constexpr unsigned TransitionCrossDissolve = 5u << 20;
inline constexpr unsigned TransitionFlipFromTop = 6u << 20;
inline constexpr unsigned TransitionFlipFromBottom = 7u << 20;
inline constexpr unsigned TransitionMask = 0xFu << 20;
} // namespace AnimationOption

// CurveEaseOut is 0x20000, which masks and shifts down to 2, AnimationCurve::EaseOut. Without
// curve bits the answer is EaseInOut.
inline AnimationCurve curveFromOptions(unsigned options) {
    return static_cast<AnimationCurve>((options & AnimationOption::CurveMask) >> 16);
}

} // namespace ui
