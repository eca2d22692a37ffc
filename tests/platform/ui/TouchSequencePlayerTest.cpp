/*
 * Plays scripted touches on a virtual clock and checks that the player holds timers only for
 * events it has yet to send. The clock is installed on the main run loop before each test, so a
 * 20-second drag needs no real waiting.
 */
#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/TouchSequences.h"
#include "support/ProcessClock.h"

#include <gtest/gtest.h>

namespace {

struct TouchSequencePlayerTest : ::testing::Test {
    std::shared_ptr<base::VirtualClock> clock = std::make_shared<base::VirtualClock>();
    void SetUp() override { base::RunLoop::main().setClock(clock); }
    void TearDown() override {
        // Leftover work is drained while the virtual clock is still installed; the real one comes
        // back only afterwards.
        base::RunLoop::main().runUntilIdle();
        testsupport::restoreRealClock();
    }
};

} // namespace

// The simulator's player kept every timer it had ever scheduled: memory grew
// with each scripted gesture (265 MB for one 10,000-second drag).
TEST_F(TouchSequencePlayerTest, FiredTimersAreLetGoWhileAndAfterPlaying) {
    size_t sent = 0;
    ui::TouchSequencePlayer player([&](const ui::RawTouchEvent&) { ++sent; });
    auto drag = ui::TouchSequence::drag({{10, 10}, {300, 400}}, 20);
    player.play(drag);
    const size_t events = drag.events().size();
    ASSERT_EQ(player.heldTimers(), events);
    base::RunLoop::main().runFor(10);
    EXPECT_EQ(sent + player.heldTimers(), events) << "only the events still to come are held";
    // 10 + 11 = 21 seconds, just past the drag's 20, so its last event has been sent.
    base::RunLoop::main().runFor(11);
    EXPECT_EQ(sent, events);
    EXPECT_EQ(player.heldTimers(), 0u);

    for (int i = 0; i < 100; ++i) {
        player.play(ui::TouchSequence::tap({50, 50}));
        base::RunLoop::main().runFor(1);
    }
    EXPECT_EQ(player.heldTimers(), 0u);
    EXPECT_FALSE(player.isPlaying());
}
