// mpv with its MPRIS plugin, followed and driven by the MPRIS source. Run
// under dbus-run-session: the session bus is private to this process tree.
#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SystemLog.h"
#include "platform/graphics/ImageDecoder.h"
#include "platform/mediaremote/MediaRemoteService.h"
#include "platform/mediaremote/MprisSource.h"
#include "support/ProcessClock.h"
#include "support/RunLoopWait.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

using testsupport::waitFor;

constexpr char kMpv[] = "org.mpris.MediaPlayer2.mpv";

// A key that is missing gives "<absent>", which matches no expected title or artist, so a
// comparison fails with readable text and nothing is dereferenced.
std::string text(const base::Dictionary& info, const char* key) {
    return base::lookup<std::string>(info, key).value_or("<absent>");
}

// mpv's status read over the bus by a client of our own.
std::string playbackStatus() {
    // This connection is opened for the one question and shares nothing with the source's own, so
    // the answer can confirm what the source reports.
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0)
        return "<no bus>";
    // Stays null when the call fails, which free() accepts; on success sd-bus allocates the string
    // and the caller must free it, hence the copy into answer first.
    char* status = nullptr;
    std::string answer = "<no answer>";
    if (sd_bus_get_property_string(bus, kMpv, "/org/mpris/MediaPlayer2", "org.mpris.MediaPlayer2.Player",
                                   "PlaybackStatus", nullptr, &status) >= 0)
        answer = status;
    free(status);
    sd_bus_flush_close_unref(bus);
    return answer;
}

// The steps build on one another: each waits for the state the next one needs, since mpv and the
// bus answer in their own time.
TEST(MprisRealPlayer, MpvIsFollowedAndDriven) {
    // The shell answers 0 only if mpv, the plugin file and ffmpeg are all found; any other status
    // skips the test.
    if (system("command -v mpv >/dev/null && test -e /usr/lib/mpv-mpris/mpris.so && command -v ffmpeg "
               ">/dev/null") != 0)
        GTEST_SKIP() << "mpv, mpv-mpris or ffmpeg is not installed (scripts/install-deps)";
    // The songs must exist before the fork, as mpv is given their paths at its start.
    ASSERT_EQ(system((std::string(MAKE_MEDIA) + " " + MEDIA_DIR).c_str()), 0);
    base::SystemLog::shared().setMirrorsToStderr(false);
    // mpv plays in real time, so the waits below need the real clock too.
    testsupport::restoreRealClock();

    auto source = MprisSource::connect();
    ASSERT_TRUE(source) << "no session bus: run under dbus-run-session";
    // The service and the test share the source: the test reads songs through the service and asks
    // the source itself which player it follows.
    MediaRemoteService::shared().setSource(source);

    const std::string dir = MEDIA_DIR;
    pid_t mpv = fork();
    ASSERT_GE(mpv, 0);
    if (mpv == 0) {
        // No user settings, video or sound device play a part, and --idle=yes keeps mpv running
        // when its playlist is done.
        execlp("mpv", "mpv", "--no-config", "--script=/usr/lib/mpv-mpris/mpris.so", "--idle=yes",
               "--no-video", "--vo=null", "--ao=null", "--ao-null-buffer=0.02", "--no-terminal",
               (dir + "/1-alpha.ogg").c_str(), (dir + "/2-beta.ogg").c_str(), (dir + "/3-gamma.ogg").c_str(),
               nullptr);
        // Reached only if the exec fails. _exit keeps the child from running on into the test or
        // the parent's exit handlers.
        _exit(127);
    }
    // A failed ASSERT returns from the test at once; this destructor then still ends and reaps
    // mpv. SIGKILL cannot be ignored, so the wait comes to an end.
    struct Reaper {
        pid_t pid;
        ~Reaper() {
            if (pid > 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
    } reaper{mpv};

    // The name comes before the first file has loaded: wait for the real song.
    auto& service = MediaRemoteService::shared();
    // Artist and artwork are awaited together, because the checks below dereference the artwork
    // without asking again.
    ASSERT_TRUE(waitFor([&] {
        auto info = service.nowPlayingInfo();
        return text(info, kMRMediaRemoteNowPlayingInfoArtist) == "Test Artist" &&
               base::lookup(info, kMRMediaRemoteNowPlayingInfoArtworkData);
    }));
    base::Dictionary info = service.nowPlayingInfo();
    EXPECT_EQ(text(info, kMRMediaRemoteNowPlayingInfoTitle), "Alpha Tone");
    ASSERT_TRUE(base::lookup(info, kMRMediaRemoteNowPlayingInfoDuration));
    EXPECT_NEAR(*base::lookup(info, kMRMediaRemoteNowPlayingInfoDuration)->asNumber(), 20.0, 0.1);
    EXPECT_EQ(service.nowPlayingApplication(), "org.mpris.mpv");
    EXPECT_EQ(source->followedPlayer(), kMpv);
    EXPECT_TRUE(waitFor([&] { return source->nowPlayingIdentity() == "mpv"; }));

    // The sidecar cover's bytes decode to its red.
    const base::Data& bytes = *base::lookup(info, kMRMediaRemoteNowPlayingInfoArtworkData)->asData();
    auto cover = gfx::ImageDecoder::decode(bytes);
    ASSERT_TRUE(cover);
    EXPECT_EQ(cover->pixelWidth(), 64);
    const auto& px = cover->pixels();
    // Row 32, column 32 of a 64 pixel wide image at 4 bytes each: (32 * 64 + 32) * 4 = 8320. Red
    // is byte 8320, green 8321 and blue 8322.
    const size_t centre = (size_t(32) * 64 + 32) * 4;
    EXPECT_GT(px[centre], 200);
    EXPECT_LT(px[centre + 1], 60);
    EXPECT_LT(px[centre + 2], 60);

    // The position is read at each request and stamped with the time of the read.
    ASSERT_TRUE(waitFor([&] {
        // Kept in a local because elapsed points into it until the comparison is done.
        auto now = service.nowPlayingInfo();
        auto* elapsed = base::lookup(now, kMRMediaRemoteNowPlayingInfoElapsedTime);
        return elapsed && *elapsed->asNumber() > 0.2;
    }));
    // The earlier copy holds the position of its own request, so a new one is taken.
    info = service.nowPlayingInfo();
    const double elapsed = *base::lookup(info, kMRMediaRemoteNowPlayingInfoElapsedTime)->asNumber();
    EXPECT_GE(elapsed, 0);
    EXPECT_LE(elapsed, 20.0);
    ASSERT_TRUE(base::lookup(info, kMRMediaRemoteNowPlayingInfoTimestamp)->asDate());

    // Command 2 pauses mpv, as mpv itself says over the bus.
    ASSERT_TRUE(waitFor([&] { return service.isPlaying(); }));
    MRMediaRemoteSendCommand(kMRTogglePlayPause, nullptr);
    ASSERT_TRUE(waitFor([&] { return !service.isPlaying(); }));
    EXPECT_EQ(playbackStatus(), "Paused");

    // Command 4 goes on to the next file.
    MRMediaRemoteSendCommand(kMRNextTrack, nullptr);
    // Title and artist must both be the second song's in one and the same answer.
    ASSERT_TRUE(waitFor([&] {
        auto now = service.nowPlayingInfo();
        return text(now, kMRMediaRemoteNowPlayingInfoTitle) == "Beta Tone" &&
               text(now, kMRMediaRemoteNowPlayingInfoArtist) == "Second Artist";
    }));
    MRMediaRemoteSendCommand(kMRPreviousTrack, nullptr);
    ASSERT_TRUE(waitFor(
        [&] { return text(service.nowPlayingInfo(), kMRMediaRemoteNowPlayingInfoTitle) == "Alpha Tone"; }));

    // mpv quits: nothing is loaded and nothing plays.
    kill(mpv, SIGTERM);
    // The source has to notice the player leaving the bus by itself; only then are the empty
    // answers below due.
    ASSERT_TRUE(waitFor([&] { return !source->followedPlayer(); }));
    waitpid(mpv, nullptr, 0);
    // The process is already reaped and its number may be given to another, so the Reaper must not
    // signal it.
    reaper.pid = -1;
    EXPECT_TRUE(service.nowPlayingInfo().empty());
    EXPECT_FALSE(service.nowPlayingApplication());
    EXPECT_FALSE(service.isPlaying());

    // The service is shared by the whole process and would otherwise keep the source beyond this
    // test.
    MediaRemoteService::shared().setSource(nullptr);
}

} // namespace
