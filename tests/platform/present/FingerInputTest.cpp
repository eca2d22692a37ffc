#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/present/FingerInput.h"
#include "platform/ui/TouchSequences.h"
#include "platform/ui/UiTestSupport.h"

using present::FingerInput;
using present::WheelPinch;
using ui::TouchPhase;

namespace {

class FingerInputTest : public ui::testing::VirtualTimeTest {
  protected:
    void SetUp() override {
        VirtualTimeTest::SetUp();
        input = std::make_unique<FingerInput>([this](const ui::RawTouchEvent& e) {
            sent.push_back(e);
            times.push_back(now());
        });
    }
    void TearDown() override {
        input->liftAll();
        input.reset();
        VirtualTimeTest::TearDown();
    }
    // Each event as "id:phase@x,y" per touch, space-separated.
    std::vector<std::string> written() const {
        static const char* names[] = {"began", "moved", "stationary", "ended", "cancelled"};
        std::vector<std::string> out;
        for (const auto& e : sent) {
            std::string line;
            for (const auto& t : e.touches)
                line += (line.empty() ? "" : " ") + std::to_string(t.id) + ":" + names[int(t.phase)] + "@" +
                        std::to_string(int(t.location.x)) + "," + std::to_string(int(t.location.y));
            out.push_back(line);
        }
        return out;
    }

    std::unique_ptr<FingerInput> input;
    std::vector<ui::RawTouchEvent> sent;
    std::vector<double> times; // of each event sent
};

// A firm press measures pressure from its first moment and rises to the typical maximum over
// kFirmPressRise, sent again while the finger rests; let go sooner, it stays down where it was
// let go until its force is full, so a click presses as firmly as a held button. A plain press
// measures no force at all.
TEST_F(FingerInputTest, AFirmPressRisesToFullForceBeforeItLiftsAndAPlainOneHasNone) {
    const double full = ui::TouchSequence::kTypicalMaximumForce, rise = FingerInput::kFirmPressRise;
    struct Case {
        FingerInput::Press press;
        double held;       // seconds from the press to the button's release
        double liftsAfter; // seconds from the press to the finger's lift
        double maximum;    // the touches' maximum possible force
    } cases[] = {
        {FingerInput::Press::FirmPress, rise / 6, rise, full},
        {FingerInput::Press::FirmPress, rise * 3, rise * 3, full},
        {FingerInput::Press::Finger, rise / 6, rise / 6, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        sent.clear();
        times.clear();
        const double start = now();
        ASSERT_TRUE(input->pointerDown({10, 20}, c.press));
        runUntil(start + c.held);
        input->pointerUp({12, 20});
        input->pointerMove({90, 90}); // let go: no longer a drag
        EXPECT_EQ(input->isPointerDown(), c.liftsAfter > c.held);
        runUntil(start + 1);
        ASSERT_GE(sent.size(), 2u);
        EXPECT_EQ(sent.front().touches.at(0).force, 0) << "no force at the moment of the press";
        double last = 0;
        for (const auto& e : sent) {
            const ui::RawTouch& t = e.touches.at(0);
            EXPECT_EQ(t.maximumPossibleForce, c.maximum);
            EXPECT_GE(t.force, last) << "the force never falls while the finger is down";
            EXPECT_NE(t.location, (gfx::Point{90, 90}));
            last = t.force;
        }
        const ui::RawTouch& lift = sent.back().touches.at(0);
        EXPECT_EQ(lift.phase, TouchPhase::Ended);
        EXPECT_EQ(lift.location, (gfx::Point{12, 20})) << "it lifts where it was let go";
        EXPECT_NEAR(times.back() - start, c.liftsAfter, 1e-9);
        EXPECT_NEAR(lift.force, c.maximum > 0 ? full : 0, 1e-9);
        EXPECT_FALSE(input->isPointerDown());
    }
}

// The wheel's pinch and the pointer never overlap, and what a host's touch screen reports in
// one frame is one event, however many fingers; a finger that is not down neither moves nor
// lifts, and one that is down does not come down twice.
TEST_F(FingerInputTest, TouchesGoInFramesAndThePointerAndTheWheelNeverOverlap) {
    input->wheel(1, {100, 100});
    ASSERT_TRUE(input->isPinching());
    EXPECT_FALSE(input->pointerDown({5, 5}, FingerInput::Press::Finger)) << "a press under the wheel's pinch";
    input->pointerMove({6, 6});
    input->pointerUp({6, 6});
    for (const auto& e : sent)
        for (const auto& t : e.touches)
            EXPECT_NE(t.id, FingerInput::kPointerFinger) << "the press became a touch";
    runUntil(now() + WheelPinch::kRest + 0.1);
    ASSERT_FALSE(input->isPinching());
    sent.clear();

    ASSERT_TRUE(input->pointerDown({5, 5}, FingerInput::Press::Finger));
    EXPECT_FALSE(input->pointerDown({7, 7}, FingerInput::Press::Finger)) << "the pointer's finger is down";
    input->wheel(1, {100, 100});
    EXPECT_FALSE(input->isPinching()) << "the wheel turned under a finger";
    input->touchDown(20, {30, 40});
    input->touchDown(21, {50, 60});
    input->touchDown(20, {99, 99}); // down already
    input->frame();
    input->touchMove(21, {55, 65});
    input->touchUp(22, {0, 0}); // never down
    input->frame();
    input->frame(); // nothing changed: nothing sent
    input->touchUp(20, {31, 41});
    input->frame();
    input->pointerMove({8, 9});
    EXPECT_EQ(written(), (std::vector<std::string>{
                             "1:began@5,5",
                             "20:began@30,40 21:began@50,60",
                             "21:moved@55,65",
                             "20:ended@31,41",
                             "1:moved@8,9",
                         }));

    // Put away with fingers down: each lifts where it was last, in one event.
    sent.clear();
    input->liftAll();
    EXPECT_EQ(written(), (std::vector<std::string>{"1:ended@8,9 21:ended@55,65"}));
    EXPECT_FALSE(input->anyDown());
    input->wheel(1, {100, 100});
    EXPECT_TRUE(input->isPinching()) << "with every finger up the wheel pinches again";
    input->liftAll();
    EXPECT_FALSE(input->isPinching());
}

} // namespace
