#include "apps/springboard-sim/WindowSession.h"

#include <gtest/gtest.h>

#include <cmath>

using sim::WindowSession;

// The Alt pinch: two fingers mirrored about the press, spreading as the
// pointer moves right or away, closing as it comes back, never crossing.
TEST(WindowSessionPinch, FingersMirrorAboutThePressAndSpreadOrCloseWithThePointer) {
    const gfx::Point start{100, 200};
    auto span = [&](gfx::Point pointer) {
        auto [a, b] = WindowSession::pinchFingers(start, pointer);
        EXPECT_DOUBLE_EQ((a.x + b.x) / 2, start.x);
        EXPECT_DOUBLE_EQ((a.y + b.y) / 2, start.y);
        return std::hypot(a.x - b.x, a.y - b.y);
    };
    struct Case {
        gfx::Point pointer;
        double span;
    } cases[] = {
        {{100, 200}, WindowSession::kPinchStartSpan},      // at the press: the fingers start apart
        {{130, 200}, WindowSession::kPinchStartSpan + 60}, // right: spread
        {{80, 200}, WindowSession::kPinchStartSpan - 40},  // left: close
        {{50, 200}, WindowSession::kPinchMinimumSpan},     // as far as the fingers would meet
        {{0, 200}, WindowSession::kPinchMinimumSpan},      // and beyond: they never cross
    };
    for (const Case& c : cases)
        EXPECT_NEAR(span(c.pointer), c.span, 1e-9) << c.pointer.x;
    EXPECT_GT(span({100, 260}), WindowSession::kPinchStartSpan) << "moving away spreads too";
}
