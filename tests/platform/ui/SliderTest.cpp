#include <gtest/gtest.h>

#include <cmath>

#include "UiTestSupport.h"
#include "platform/ui/Event.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Touch.h"
#include "platform/ui/Window.h"

using namespace ui;
using gfx::Rect;

namespace {

gfx::ImageRef solidImage(int w, int h) {
    return gfx::Image::create(w, h, std::vector<uint8_t>(size_t(w) * h * 4, 255));
}

class UiSliderTest : public ui::testing::VirtualTimeTest {
  protected:
    void SetUp() override {
        VirtualTimeTest::SetUp();
        window = std::make_shared<Window>();
        window->makeKeyAndVisible();
        slider = std::make_shared<Slider>(Rect{14, 128.5, 147, 35});
        window->addSubview(slider);
    }
    void TearDown() override {
        window->setHidden(true);
        VirtualTimeTest::TearDown();
    }
    // The thumb image view the slider keeps among its subviews.
    std::shared_ptr<View> thumb() const { return slider->subviews().at(0); }
    // One finger: down at `from` (slider coordinates), then through `moves`, then up.
    void drag(gfx::Point from, std::initializer_list<double> moveXs) {
        auto inWindow = [&](gfx::Point p) { return slider->convertPointToView(p, nullptr); };
        auto touch = std::make_shared<Touch>(1, now(), inWindow(from), window, slider);
        std::vector<std::shared_ptr<Touch>> touches{touch};
        slider->touchesBegan(touches, Event(now(), touches));
        for (double x : moveXs) {
            touch->update(TouchPhase::Moved, now(), inWindow({x, from.y}), 0, 0);
            slider->touchesMoved(touches, Event(now(), touches));
        }
        touch->update(TouchPhase::Ended, now(), touch->locationInWindow(), 0, 0);
        slider->touchesEnded(touches, Event(now(), touches));
    }
    std::shared_ptr<Window> window;
    std::shared_ptr<Slider> slider;
};

} // namespace

TEST_F(UiSliderTest, TrackAndThumbGeometry) {
    const Rect b = slider->bounds();
    const Rect track = slider->trackRectForBounds(b);
    EXPECT_EQ(track, Rect(0, 16.5, 147, 2));
    struct Case {
        float value;
        double x;
    };
    for (const Case c : {Case{0, 0}, Case{0.5f, 58}, Case{1, 116}}) {
        const Rect thumb = slider->thumbRectForBounds(b, track, c.value);
        EXPECT_EQ(thumb, Rect(c.x, 2, 31, 31)) << c.value;
    }
    // The thumb view sits where the geometry says, and moves with the value.
    slider->setValue(0.5f);
    EXPECT_EQ(thumb()->frame(), Rect(58, 2, 31, 31));
    EXPECT_FALSE(thumb()->isUserInteractionEnabled());

    // A custom thumb image sets the thumb's size; a blank state keeps the knob's size and shows nothing.
    slider->setThumbImage(solidImage(35, 35), ControlState::Normal);
    EXPECT_EQ(slider->thumbRectForBounds(b, track, 1), Rect(112, -0, 35, 35));
    slider->setThumbImage(solidImage(35, 35), ControlState::Normal);
    slider->setThumbImage(nullptr, ControlState::Highlighted);
    EXPECT_TRUE(slider->thumbImageForState(ControlState::Highlighted).has_value());
    EXPECT_FALSE(slider->thumbImageForState(ControlState::Disabled).has_value());
    EXPECT_NE(slider->currentThumbImage(), nullptr);
}

TEST_F(UiSliderTest, ValueIsPinnedToTheRange) {
    slider->setValue(2);
    EXPECT_EQ(slider->value(), 1);
    slider->setValue(-1);
    EXPECT_EQ(slider->value(), 0);
    slider->setValue(NAN);
    EXPECT_EQ(slider->value(), 0);
    slider->setValue(0.8f);
    slider->setMaximumValue(0.5f);
    EXPECT_EQ(slider->value(), 0.5f);
    slider->setMinimumValue(0.7f);
    EXPECT_EQ(slider->minimumValue(), 0.7f);
    EXPECT_EQ(slider->maximumValue(), 0.7f);
    EXPECT_EQ(slider->value(), 0.7f);
}

TEST_F(UiSliderTest, AnimatedValueTakesTheEnclosingBlockAndSendsNoAction) {
    int actions = 0;
    auto owner = std::make_shared<int>(0);
    slider->addTarget(owner, [&](Slider&) { ++actions; });

    const double start = now();
    View::animate(0.25, 0, 0, [&] { slider->setValue(1, true); });
    EXPECT_EQ(slider->value(), 1);
    const auto& records = thumb()->animationRecords();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().property, ui::AnimatedProperty::Center);
    EXPECT_DOUBLE_EQ(records.back().duration, 0.25);
    EXPECT_EQ(records.back().curve, AnimationCurve::EaseInOut);
    EXPECT_DOUBLE_EQ(thumb()->presentationAt(start + 0.125).center.x, 15.5 + 58);
    EXPECT_DOUBLE_EQ(thumb()->presentationAt(start + 0.25).center.x, 15.5 + 116);

    // Alone, the thumb travels at a fixed speed: half the track takes half the full time.
    runUntil(now() + 1);
    slider->setValue(0.5f, true);
    ASSERT_FALSE(thumb()->animationRecords().empty());
    EXPECT_NEAR(thumb()->animationRecords().back().duration, Slider::kFullTravelDuration / 2, 1e-6);
    runUntil(now() + 1);
    EXPECT_EQ(actions, 0);
}

TEST_F(UiSliderTest, DraggingTheThumbSendsValueChanged) {
    int actions = 0;
    auto owner = std::make_shared<int>(0);
    slider->addTarget(owner, [&](Slider&) { ++actions; });

    // Grabbing the thumb's centre at 0 and moving the finger to x = 73.5 puts the thumb in the middle.
    drag({15.5, 17.5}, {30, 73.5});
    EXPECT_FLOAT_EQ(slider->value(), 0.5f);
    EXPECT_EQ(actions, 2);
    EXPECT_FALSE(slider->isHighlighted());

    slider->setContinuous(false);
    drag({73.5, 17.5}, {100, 131.5, 200});
    EXPECT_EQ(slider->value(), 1);
    EXPECT_EQ(actions, 3); // once, at the lift

    // Far from the thumb nothing is picked up; a gone target hears nothing.
    drag({10, 17.5}, {60});
    EXPECT_EQ(slider->value(), 1);
    owner.reset();
    slider->setContinuous(true);
    drag({131.5, 17.5}, {73.5});
    EXPECT_FLOAT_EQ(slider->value(), 0.5f);
    EXPECT_EQ(actions, 3);
}
