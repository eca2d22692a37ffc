#pragma once
// Shared set-up for the toolkit's tests: a fresh virtual clock per test, and
// pending timers flushed afterwards so one test's animations never fire in the next.
#include <gtest/gtest.h>

#include <memory>

#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Screen.h"
#include "support/ProcessClock.h"
#include "support/ProcessScreen.h"

namespace ui::testing {

class VirtualTimeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        clock_ = std::make_shared<base::VirtualClock>();
        base::RunLoop::main().setClock(clock_);
        testsupport::resetMainScreen();
    }
    void TearDown() override {
        base::RunLoop::main().runFor(1000);
        testsupport::resetMainScreen();
        testsupport::restoreRealClock();
    }
    double now() const { return clock_->now(); }
    void runUntil(double t) { base::RunLoop::main().runUntil(t); }

    std::shared_ptr<base::VirtualClock> clock_;
};

} // namespace ui::testing
