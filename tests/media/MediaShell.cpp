/*
 * Boots the simulated shell through a global googletest environment, registered during static
 * initialisation before tests run, and reads the main loop's clock.
 */
#include "MediaShell.h"

#include "platform/base/RunLoop.h"
#include "support/BootedShellEnvironment.h"

#include <gtest/gtest.h>

namespace mediatest {

namespace {

[[maybe_unused]] testing::Environment* const kEnvironment =
    testing::AddGlobalTestEnvironment(new testsupport::BootedShellEnvironment("tl-media"));

} // namespace

double absoluteNow() {
    return base::RunLoop::main().clock().absoluteTime();
}

} // namespace mediatest
