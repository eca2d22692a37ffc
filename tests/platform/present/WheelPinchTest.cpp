/*
 * Feeds the touches that WheelPinch makes from wheel turns through the gesture dispatcher into a
 * pinch recognizer, then checks the recognizer's scale, states and times. A pinch stays open
 * between notches and ends kRest after the last one, so the gap passed to turn() decides whether
 * notches share a pinch.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/present/WheelPinch.h"
#include "platform/ui/GestureTestSupport.h"
#include "platform/ui/PinchGestureRecognizer.h"

using present::WheelPinch;
using ui::GestureRecognizer;
using ui::PinchGestureRecognizer;

namespace {

class WheelPinchTest : public ui::testing::GestureTestBase {
  protected:
    void SetUp() override {
        GestureTestBase::SetUp();
        pinch = add<PinchGestureRecognizer>("pinch");
        // Runs on each action of the recognizer, so scale holds the value from the latest one.
        pinch->addTarget(log_, [this](GestureRecognizer&) { scale = pinch->scale(); });
        wheel =
            std::make_unique<WheelPinch>([this](const ui::RawTouchEvent& e) { dispatcher_->dispatch(e); });
    }
    void TearDown() override {
        // The wheel's callback uses the base class's dispatcher, so the wheel goes first.
        wheel.reset();
        GestureTestBase::TearDown();
    }
    // Turns the wheel by each of `notches` in turn, `gap` seconds apart, about the view's centre.
    void turn(const std::vector<double>& notches, double gap = 0.1) {
        for (double n : notches) {
            wheel->turn(n, mid());
            runUntil(now() + gap);
        }
    }

    std::shared_ptr<PinchGestureRecognizer> pinch;
    std::unique_ptr<WheelPinch> wheel;
    double scale = 0;
};

TEST_F(WheelPinchTest, EachNotchScalesByTheStepInOnePinchThatLiftsAfterTheRest) {
    struct Case {
        std::vector<double> notches;
        double scale;
    } cases[] = {
        {{1}, WheelPinch::kStep},
        {{1, 1, 1}, std::pow(WheelPinch::kStep, 3)},
        {{-1, -1}, std::pow(WheelPinch::kStep, -2)},
        {{2, -1}, WheelPinch::kStep}, // one event of two notches, then back one
        {{0.5}, std::sqrt(WheelPinch::kStep)},
    };
    for (const Case& c : cases) {
        log_->clear();
        const double start = now();
        turn(c.notches);
        EXPECT_NEAR(scale, c.scale, 1e-9);
        EXPECT_TRUE(wheel->isPinching());
        runUntil(start + 5);
        EXPECT_FALSE(wheel->isPinching());
        std::vector<std::string> states{"Began"};
        states.insert(states.end(), c.notches.size(), "Changed");
        states.push_back("Ended");
        EXPECT_EQ(namesOf("pinch"), states) << "one pinch, a change per notch";
        // Notches are 0.1 s apart: with three, the last comes 0.2 s after the start and the lift
        // at 0.2 + kRest.
        EXPECT_NEAR(log_->back().time, start + 0.1 * (c.notches.size() - 1) + WheelPinch::kRest, 1e-9)
            << "the fingers lift kRest after the last notch";
    }
}

TEST_F(WheelPinchTest, ANotchAfterTheRestBeginsTheNextPinchAndLiftEndsOneNow) {
    // The gap outlasts kRest, so the first pinch has ended before the second notch.
    turn({1}, WheelPinch::kRest + 0.1);
    turn({1});
    EXPECT_EQ(namesOf("pinch"), (std::vector<std::string>{"Began", "Changed", "Ended", "Began", "Changed"}));
    EXPECT_NEAR(scale, WheelPinch::kStep, 1e-9) << "the second pinch starts from 1 again";

    wheel->lift();
    EXPECT_EQ(lastStateOf("pinch"), "Ended");
    EXPECT_FALSE(wheel->isPinching());
    const size_t actions = log_->size();
    wheel->lift();
    runUntil(now() + 5);
    EXPECT_EQ(log_->size(), actions) << "nothing more once lifted: no second lift, no rest timer";
}

TEST_F(WheelPinchTest, ATurnOfNothingOrFarBeyondStaysBounded) {
    // Neither zero nor NaN may put fingers down.
    wheel->turn(0, mid());
    wheel->turn(NAN, mid());
    EXPECT_FALSE(wheel->isPinching());
    EXPECT_TRUE(log_->empty());

    // A plain power with an exponent of 1e9 would run to infinity one way and to zero the other.
    turn({1e9});
    EXPECT_TRUE(std::isfinite(scale));
    EXPECT_LE(scale, WheelPinch::kMaximumSpan);
    turn({-1e9});
    EXPECT_GT(scale, 0);
}

} // namespace
