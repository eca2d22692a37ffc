#pragma once
// A test environment that boots the process's one simulated shell before the
// first test: on the virtual clock, without tweaks, in a temporary device root
// that is removed after the last test. Register it once per test binary:
//   [[maybe_unused]] testing::Environment* const kEnvironment =
//       testing::AddGlobalTestEnvironment(new testsupport::BootedShellEnvironment("tl-media"));
#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/springboard/Shell.h"
#include "support/TemporaryDeviceRoot.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace testsupport {

class BootedShellEnvironment : public testing::Environment {
  public:
    explicit BootedShellEnvironment(std::string prefix) : prefix_(std::move(prefix)) {}

    void SetUp() override {
        device_.emplace(prefix_);
        base::RunLoop::main().setClock(std::make_shared<base::VirtualClock>());
        springboard::Shell::shared().boot({.deviceRoot = device_->path(), .loadTweaks = false});
        base::RunLoop::main().runUntilIdle();
    }
    void TearDown() override { device_.reset(); }

  private:
    std::string prefix_;
    std::optional<TemporaryDeviceRoot> device_;
};

} // namespace testsupport
