#pragma once
// A test environment that boots the process's one simulated shell before the
// first test: on the virtual clock, without tweaks, in a temporary device root
// that is removed after the last test. Register it once per test binary:
//   [[maybe_unused]] testing::Environment* const kEnvironment =
//       testing::AddGlobalTestEnvironment(new testsupport::BootedShellEnvironment("tl-media"));
#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SystemLog.h"
#include "platform/springboard/Shell.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace testsupport {

class BootedShellEnvironment : public testing::Environment {
  public:
    explicit BootedShellEnvironment(std::string prefix) : prefix_(std::move(prefix)) {}

    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix_ + "-XXXXXX")).string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        base::SystemLog::shared().setMirrorsToStderr(false);
        base::RunLoop::main().setClock(std::make_shared<base::VirtualClock>());
        springboard::Shell::shared().boot({.deviceRoot = root_, .loadTweaks = false});
        base::RunLoop::main().runUntilIdle();
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

  private:
    std::string prefix_;
    std::filesystem::path root_;
};

} // namespace testsupport
