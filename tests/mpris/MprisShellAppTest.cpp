// The shell's app for an MPRIS player: made when the source follows a new
// player, named after its Identity, answered by SBMediaController while the
// player is there. Run under dbus-run-session with the fake player of the
// MPRIS source's tests.
#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SystemLog.h"
#include "platform/mediaremote/MediaRemoteService.h"
#include "platform/mediaremote/MprisSource.h"
#include "platform/springboard/SBApplicationController.h"
#include "platform/springboard/SBMediaController.h"
#include "platform/springboard/SBMprisAppScreen.h"
#include "platform/springboard/Shell.h"
#include "platform/ui/Label.h"
#include "support/ProcessClock.h"
#include "support/RunLoopWait.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace {

using testsupport::waitFor;

// The fake player owning org.mpris.MediaPlayer2.SUFFIX; answers its pid once it says "ready".
pid_t startFake(const char* suffix) {
    int out[2];
    if (pipe(out) != 0)
        return -1;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        execl(FAKE_MPRIS_PLAYER, FAKE_MPRIS_PLAYER, suffix, "normal", "Playing", nullptr);
        _exit(127);
    }
    close(out[1]);
    pollfd ready{out[0], POLLIN, 0};
    char line[16] = {};
    bool started = pid > 0 && poll(&ready, 1, 5000) == 1 && read(out[0], line, sizeof line - 1) > 0;
    close(out[0]);
    return started && std::string(line).find("ready") == 0 ? pid : -1;
}

std::string labelTexts(const ui::View& view) {
    std::string texts;
    for (const auto& sub : view.subviews())
        if (auto label = std::dynamic_pointer_cast<ui::Label>(sub))
            texts += label->text() + "|";
    return texts;
}

TEST(MprisShellApp, AFollowedPlayerGetsAnAppNamedAfterItsIdentityUntilItLeaves) {
    base::SystemLog::shared().setMirrorsToStderr(false);
    testsupport::restoreRealClock();
    auto source = MprisSource::connect();
    ASSERT_TRUE(source) << "no session bus: run under dbus-run-session";
    MediaRemoteService::shared().setSource(source);
    springboard::BootOptions options;
    options.loadTweaks = false;
    springboard::Shell::shared().boot(options);
    auto media = SBMediaController::sharedInstance();
    auto apps = SBApplicationController::sharedInstance();
    ASSERT_TRUE(media && apps);
    EXPECT_FALSE(media->nowPlayingApplication()); // no player yet

    pid_t fake = startFake("fake");
    ASSERT_GT(fake, 0);
    ASSERT_TRUE(waitFor([&] { return media->nowPlayingApplication() != nullptr; }));
    auto app = media->nowPlayingApplication();
    EXPECT_EQ(app->bundleIdentifier(), "org.mpris.fake");
    ASSERT_TRUE(waitFor([&] { return app->displayName() == "Fake Player"; }));
    EXPECT_EQ(apps->applicationWithBundleIdentifier("org.mpris.fake"), app); // one object per app
    EXPECT_TRUE(app->isRunning());
    EXPECT_TRUE(app->isBackgrounded());

    // In front, its screen shows the player and its song.
    ASSERT_TRUE(springboard::Shell::shared().launch("org.mpris.fake"));
    base::RunLoop::main().runFor(1.1);
    auto screen = std::dynamic_pointer_cast<SBMprisAppScreen>(app->screen());
    ASSERT_TRUE(screen);
    std::string shown = labelTexts(*screen->view());
    EXPECT_NE(shown.find("Fake Player|"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Fake Song|"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Fake Artist|"), std::string::npos) << shown;
    EXPECT_NE(shown.find(" / 3:00|"), std::string::npos) << shown;

    // The player leaves: nothing plays, the app stays installed and shows nothing playing.
    kill(fake, SIGTERM);
    waitpid(fake, nullptr, 0);
    ASSERT_TRUE(waitFor([&] { return media->nowPlayingApplication() == nullptr; }));
    EXPECT_FALSE(MediaRemoteService::shared().isPlaying());
    EXPECT_EQ(apps->applicationWithBundleIdentifier("org.mpris.fake"), app);
    base::RunLoop::main().runFor(1.1);
    shown = labelTexts(*screen->view());
    EXPECT_NE(shown.find("Fake Player|"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Not Playing|"), std::string::npos) << shown;

    MediaRemoteService::shared().setSource(nullptr);
}

} // namespace
