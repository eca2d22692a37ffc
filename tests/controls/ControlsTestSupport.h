#pragma once
// A shown 320 × 480 window at the screen's origin (window points are screen
// points), a private touch dispatcher fed raw events by hand, a log of the
// states each recogniser's action saw, all on a fresh virtual clock.
#include "platform/base/RunLoop.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/TouchDispatcher.h"
#include "platform/ui/UiTestSupport.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace controls::testing {

using State = ui::GestureRecognizerState;
// Actions as the names of their states ("Began"), so failures read plainly.
using States = std::vector<std::string>;

class ControlsTouchTest : public ui::testing::VirtualTimeTest {
  protected:
    void SetUp() override {
        VirtualTimeTest::SetUp();
        window_ = std::make_shared<ui::Window>(gfx::Rect(0, 0, 320, 480));
        window_->setHidden(false);
        dispatcher_ = std::make_unique<ui::TouchDispatcher>([this] { return std::vector{window_}; });
        log_ = std::make_shared<States>();
    }
    void TearDown() override {
        dispatcher_->cancelAllTouches();
        VirtualTimeTest::TearDown();
    }

    // Logs the state at every action `recognizer` sends.
    void record(ui::GestureRecognizer& recognizer) {
        auto log = log_;
        recognizer.addTarget(log,
                             [log](ui::GestureRecognizer& r) { log->push_back(ui::toString(r.state())); });
    }

    // One raw event, a frame later than the last.
    void send(std::vector<ui::RawTouch> touches) {
        base::RunLoop::main().runFor(1.0 / 60);
        dispatcher_->dispatch({std::move(touches)});
    }
    static ui::RawTouch touch(uint64_t id, ui::TouchPhase phase, gfx::Point at, double force = 0,
                              double maximum = 0) {
        return {id, phase, at, force, maximum};
    }
    void down(gfx::Point at, uint64_t id = 1) { send({touch(id, ui::TouchPhase::Began, at)}); }
    void move(gfx::Point at, uint64_t id = 1) { send({touch(id, ui::TouchPhase::Moved, at)}); }
    void up(gfx::Point at, uint64_t id = 1) { send({touch(id, ui::TouchPhase::Ended, at)}); }

    std::shared_ptr<ui::Window> window_;
    std::unique_ptr<ui::TouchDispatcher> dispatcher_;
    std::shared_ptr<States> log_;
};

} // namespace controls::testing
