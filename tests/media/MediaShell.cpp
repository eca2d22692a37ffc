#include "MediaShell.h"

#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SystemLog.h"
#include "platform/springboard/Shell.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace mediatest {

namespace {

class MediaShellEnvironment : public testing::Environment {
  public:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tl-media-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        base::SystemLog::shared().setMirrorsToStderr(false);
        base::RunLoop::main().setClock(std::make_shared<base::VirtualClock>());
        springboard::Shell::shared().boot({.deviceRoot = root_, .loadTweaks = false});
        base::RunLoop::main().runUntilIdle();
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

  private:
    fs::path root_;
};

[[maybe_unused]] testing::Environment* const kEnvironment =
    testing::AddGlobalTestEnvironment(new MediaShellEnvironment);

} // namespace

double absoluteNow() {
    return base::RunLoop::main().clock().absoluteTime();
}


} // namespace mediatest
