#include "platform/mediaremote/MprisSource.h"
#include "TaggedSongs.h"
#include "platform/base/Clock.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SystemLog.h"
#include "platform/mediaremote/DemoPlayer.h"
#include "platform/mediaremote/MediaRemoteService.h"
#include "platform/mediaremote/MprisMetadata.h"
#include "support/PrivateSessionBus.h"
#include "support/ProcessClock.h"
#include "support/ProcessMediaSource.h"
#include "support/RunLoopWait.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

namespace {

using testsupport::waitFor;

namespace fs = std::filesystem;

std::string text(const base::Dictionary& info, const char* key) {
    return base::lookup<std::string>(info, key).value_or("<absent>");
}

// Every test runs against a private session bus of its own daemon, so no
// desktop player on the machine running the tests gets in.
class MprisSourceTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        daemonPid = testsupport::PrivateSessionBus::start();
        ASSERT_GT(daemonPid, 0) << "dbus-daemon did not start";
    }

    static void TearDownTestSuite() {
        if (daemonPid > 0)
            kill(daemonPid, SIGTERM);
    }

    void SetUp() override {
        ASSERT_GT(daemonPid, 0);
        base::SystemLog::shared().setMirrorsToStderr(false);
        base::SystemLog::shared().clear();
        testsupport::restoreRealClock();
        source = MprisSource::connect();
        ASSERT_TRUE(source);
        MediaRemoteService::shared().setSource(source);
        auto& center = base::NotificationCenter::defaultCenter();
        tokens = {center.addObserver(kMRMediaRemoteNowPlayingInfoDidChangeNotification,
                                     [this](auto&) { ++infoPosts; }),
                  center.addObserver(kMRMediaRemoteNowPlayingApplicationIsPlayingDidChangeNotification,
                                     [this](auto&) { ++playingPosts; })};
        scratch = fs::temp_directory_path() / ("tl-mpris-" + std::to_string(getpid()));
        fs::create_directories(scratch);
    }

    void TearDown() override {
        for (auto token : tokens)
            base::NotificationCenter::defaultCenter().removeObserver(token);
        for (auto& [suffix, pid] : fakes)
            stopFake(pid);
        testsupport::restoreDemoPlayer();
        source.reset();
        base::RunLoop::main().runUntilIdle();
        fs::remove_all(scratch);
    }

    // Starts the fake player and waits (bounded) until it owns its name.
    void startFake(const std::string& suffix, const std::string& mode, const std::string& argument = "",
                   const std::vector<std::string>& more = {}) {
        std::vector<std::string> args = {FAKE_MPRIS_PLAYER, suffix, mode};
        if (!argument.empty())
            args.push_back(argument);
        args.insert(args.end(), more.begin(), more.end());
        const pid_t pid = testsupport::PrivateSessionBus::startAwaitingReady(args);
        ASSERT_GT(pid, 0) << "fake player " << suffix << " did not start";
        fakes[suffix] = pid;
    }

    static void stopFake(pid_t pid) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }

    void quitFake(const std::string& suffix) {
        stopFake(fakes.at(suffix));
        fakes.erase(suffix);
    }

    bool waitForFollowed(const std::optional<std::string>& name) {
        return waitFor([&] { return source->followedPlayer() == name; });
    }

    bool waitForTitle(const std::string& title) {
        return waitFor(
            [&] { return text(source->nowPlayingInfo(), kMRMediaRemoteNowPlayingInfoTitle) == title; });
    }

    static bool nameHasOwner(const std::string& name) {
        sd_bus* bus = nullptr;
        if (sd_bus_open_user(&bus) < 0)
            return true;
        int has = 0;
        sd_bus_message* reply = nullptr;
        if (sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                               "NameHasOwner", nullptr, &reply, "s", name.c_str()) >= 0)
            sd_bus_message_read(reply, "b", &has);
        sd_bus_message_unref(reply);
        sd_bus_flush_close_unref(bus);
        return has;
    }

    // Calls a player method from a connection of our own, as another client would.
    static void callPlayer(const std::string& suffix, const char* method) {
        sd_bus* bus = nullptr;
        ASSERT_GE(sd_bus_open_user(&bus), 0);
        sd_bus_error error = SD_BUS_ERROR_NULL;
        const std::string name = "org.mpris.MediaPlayer2." + suffix;
        EXPECT_GE(sd_bus_call_method(bus, name.c_str(), "/org/mpris/MediaPlayer2",
                                     "org.mpris.MediaPlayer2.Player", method, &error, nullptr, ""),
                  0)
            << (error.message ? error.message : "");
        sd_bus_error_free(&error);
        sd_bus_flush_close_unref(bus);
    }

    // A property of the fake player read from a connection of our own; nothing when it has none.
    static std::optional<double> fakeProperty(const std::string& suffix, const char* interface,
                                              const char* property, char type) {
        sd_bus* bus = nullptr;
        if (sd_bus_open_user(&bus) < 0)
            return std::nullopt;
        sd_bus_message* reply = nullptr;
        std::optional<double> value;
        const std::string name = "org.mpris.MediaPlayer2." + suffix;
        if (sd_bus_get_property(bus, name.c_str(), "/org/mpris/MediaPlayer2", interface, property, nullptr,
                                &reply, std::string(1, type).c_str()) >= 0) {
            double d = 0;
            uint32_t u = 0;
            if (type == 'd' && sd_bus_message_read_basic(reply, 'd', &d) > 0)
                value = d;
            if (type == 'u' && sd_bus_message_read_basic(reply, 'u', &u) > 0)
                value = u;
        }
        sd_bus_message_unref(reply);
        sd_bus_flush_close_unref(bus);
        return value;
    }

    static void setFakeVolume(const std::string& suffix, double volume) {
        sd_bus* bus = nullptr;
        ASSERT_GE(sd_bus_open_user(&bus), 0);
        const std::string name = "org.mpris.MediaPlayer2." + suffix;
        EXPECT_GE(sd_bus_set_property(bus, name.c_str(), "/org/mpris/MediaPlayer2",
                                      "org.mpris.MediaPlayer2.Player", "Volume", nullptr, "d", volume),
                  0);
        sd_bus_flush_close_unref(bus);
    }

    static inline pid_t daemonPid = -1;
    std::shared_ptr<MprisSource> source;
    std::map<std::string, pid_t> fakes;
    std::vector<base::NotificationCenter::Token> tokens;
    int infoPosts = 0;
    int playingPosts = 0;
    fs::path scratch;
};

TEST_F(MprisSourceTest, FollowsAPlayerMapsItsSongAndDrivesIt) {
    startFake("fakeone", "normal", "Playing");
    ASSERT_TRUE(waitForTitle("Fake Song"));
    ASSERT_TRUE(waitFor(
        [&] { return base::lookup(source->nowPlayingInfo(), kMRMediaRemoteNowPlayingInfoElapsedTime); }));

    const base::Dictionary info = source->nowPlayingInfo();
    EXPECT_EQ(text(info, kMRMediaRemoteNowPlayingInfoArtist), "Fake Artist");
    EXPECT_EQ(base::lookup(info, kMRMediaRemoteNowPlayingInfoDuration)->asNumber(), 180.5);
    // The player said 12 s; the position runs on from there by our own clock.
    const double elapsed = *base::lookup(info, kMRMediaRemoteNowPlayingInfoElapsedTime)->asNumber();
    EXPECT_GE(elapsed, 12.0);
    EXPECT_LT(elapsed, 13.0);
    ASSERT_TRUE(base::lookup(info, kMRMediaRemoteNowPlayingInfoTimestamp)->asDate());
    EXPECT_LE(base::lookup(info, kMRMediaRemoteNowPlayingInfoTimestamp)->asDate()->seconds,
              base::RunLoop::main().clock().absoluteTime());
    EXPECT_FALSE(base::lookup(info, kMRMediaRemoteNowPlayingInfoArtworkData));
    EXPECT_TRUE(MediaRemoteService::shared().isPlaying());
    EXPECT_EQ(MediaRemoteService::shared().nowPlayingApplication(), "org.mpris.fakeone");
    ASSERT_TRUE(waitFor([&] { return source->nowPlayingIdentity() == "Fake Player"; }));

    // The commands reach the player; its signals come back as the service's notifications.
    const int playingBefore = playingPosts;
    MRMediaRemoteSendCommand(kMRTogglePlayPause, nullptr);
    ASSERT_TRUE(waitFor([&] { return !MediaRemoteService::shared().isPlaying(); }));
    EXPECT_GT(playingPosts, playingBefore);
    const int infoBefore = infoPosts;
    MRMediaRemoteSendCommand(kMRNextTrack, nullptr);
    ASSERT_TRUE(waitForTitle("Fake Next Song"));
    EXPECT_GT(infoPosts, infoBefore);

    // Gone from the bus: nothing is loaded and nothing plays.
    quitFake("fakeone");
    ASSERT_TRUE(waitForFollowed(std::nullopt));
    EXPECT_TRUE(MediaRemoteService::shared().nowPlayingInfo().empty());
    EXPECT_FALSE(MediaRemoteService::shared().nowPlayingApplication());
    EXPECT_FALSE(MediaRemoteService::shared().isPlaying());
    MRMediaRemoteSendCommand(kMRTogglePlayPause, nullptr); // no player: logged, nothing else
    EXPECT_TRUE(base::SystemLog::shared().contains("MPRIS: no player to send command 2 to"));
}

TEST_F(MprisSourceTest, FollowsAPlayingPlayerFirstThenTheLatestToStartOrStopElseTheLatestSeen) {
    startFake("first", "normal", "Paused");
    ASSERT_TRUE(waitForFollowed("org.mpris.MediaPlayer2.first"));
    startFake("second", "normal", "Paused");
    ASSERT_TRUE(waitForFollowed("org.mpris.MediaPlayer2.second"));

    callPlayer("first", "PlayPause");
    ASSERT_TRUE(waitForFollowed("org.mpris.MediaPlayer2.first"));
    EXPECT_TRUE(waitFor([&] { return source->isPlaying(); }));

    // A newcomer that is not playing does not take over from one that started playing.
    startFake("third", "normal", "Paused");
    base::RunLoop::main().runFor(0.3);
    EXPECT_EQ(source->followedPlayer(), "org.mpris.MediaPlayer2.first");

    // The latest to start playing takes over; paused, it gives way to the one still playing.
    callPlayer("second", "PlayPause");
    ASSERT_TRUE(waitForFollowed("org.mpris.MediaPlayer2.second"));
    callPlayer("second", "PlayPause");
    ASSERT_TRUE(waitForFollowed("org.mpris.MediaPlayer2.first"));
    EXPECT_TRUE(source->isPlaying());

    // With none playing, the one just paused stays followed; when it leaves, the one that
    // played before it is next, ahead of the one that never played.
    callPlayer("first", "PlayPause");
    ASSERT_TRUE(waitFor([&] { return !source->isPlaying(); }));
    base::RunLoop::main().runFor(0.2);
    EXPECT_EQ(source->followedPlayer(), "org.mpris.MediaPlayer2.first");
    quitFake("first");
    ASSERT_TRUE(waitForFollowed("org.mpris.MediaPlayer2.second"));
    quitFake("second");
    ASSERT_TRUE(waitForFollowed("org.mpris.MediaPlayer2.third"));
}

// The record is our own: asking for it, however often, sends the player nothing. The position
// runs on at the player's Rate from the last value it gave.
TEST_F(MprisSourceTest, LookingSendsNothingAndThePositionRunsAtThePlayersRate) {
    setenv("TL_FAKE_RATE", "2", 1);
    startFake("quick", "normal", "Playing");
    unsetenv("TL_FAKE_RATE");
    ASSERT_TRUE(waitFor([&] {
        return base::lookup(source->nowPlayingInfo(), kMRMediaRemoteNowPlayingInfoElapsedTime) &&
               source->nowPlayingIdentity() == "Fake Player";
    }));
    base::RunLoop::main().runFor(0.2);
    const auto reads = fakeProperty("quick", "org.mpris.MediaPlayer2", "PlayerReads", 'u');
    ASSERT_TRUE(reads);

    const auto at = [&] {
        const base::Dictionary info = MediaRemoteService::shared().nowPlayingInfo();
        return std::pair(*base::lookup(info, kMRMediaRemoteNowPlayingInfoElapsedTime)->asNumber(),
                         base::lookup(info, kMRMediaRemoteNowPlayingInfoTimestamp)->asDate()->seconds);
    };
    const auto [elapsed, stamp] = at();
    for (int i = 0; i < 1000; ++i) {
        source->nowPlayingInfo();
        MRMediaRemoteGetNowPlayingInfo(base::Queue::main(), [](const base::Dictionary&) {});
    }
    base::RunLoop::main().runFor(0.3);
    EXPECT_EQ(fakeProperty("quick", "org.mpris.MediaPlayer2", "PlayerReads", 'u'), reads);
    const auto [later, laterStamp] = at();
    ASSERT_GT(laterStamp, stamp);
    EXPECT_NEAR((later - elapsed) / (laterStamp - stamp), 2.0, 1e-6);
}

// A player whose reads all fail (as a stopped one may) is said to fail once, however often it
// is read; playerctld, a mirror, is never asked anything.
TEST_F(MprisSourceTest, AReadFailingAgainAndAgainIsSaidOnce) {
    startFake("failing", "failreads");
    startFake("playerctld", "normal", "Playing");
    ASSERT_TRUE(waitFor([&] { return source->followedPlayer() == "org.mpris.MediaPlayer2.failing"; }));
    // Each change of its playing state has it read again.
    for (int i = 0; i < 6; ++i) {
        callPlayer("failing", "PlayPause");
        base::RunLoop::main().runFor(0.1);
    }
    const auto failing = fakeProperty("failing", "org.mpris.MediaPlayer2", "PlayerReads", 'u');
    ASSERT_TRUE(failing);
    EXPECT_GE(*failing, 6u);
    const auto lines = base::SystemLog::shared().lines();
    const auto said = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("MPRIS: reading the player of org.mpris.MediaPlayer2.failing failed (Playback "
                         "position not available)") != std::string::npos;
    });
    EXPECT_EQ(said, 1);
    EXPECT_EQ(fakeProperty("playerctld", "org.mpris.MediaPlayer2", "PlayerReads", 'u'), 0u);
}

TEST_F(MprisSourceTest, TheFollowedPlayersVolumeIsFollowedAndSetAndItCanBeRaised) {
    int volumePosts = 0;
    auto token = base::NotificationCenter::defaultCenter().addObserver(kSystemVolumeDidChangeNotification,
                                                                       [&](auto&) { ++volumePosts; });
    startFake("loud", "normal", "Playing");
    ASSERT_TRUE(waitFor([&] { return source->volume() == 0.8f; }));
    EXPECT_EQ(MediaRemoteService::shared().volume(), 0.8f);

    // Changed in the player: followed, and announced as the system's volume change.
    const int before = volumePosts;
    setFakeVolume("loud", 0.3);
    ASSERT_TRUE(waitFor([&] { return source->volume() == 0.3f; }));
    EXPECT_GT(volumePosts, before);

    // Set from here: answered at once, reaching the player; a burst costs it two writes.
    ASSERT_TRUE(MediaRemoteService::shared().setVolume(0.5f));
    EXPECT_EQ(source->volume(), 0.5f);
    EXPECT_TRUE(
        waitFor([&] { return fakeProperty("loud", "org.mpris.MediaPlayer2.Player", "Volume", 'd') == 0.5; }));
    const auto writesBefore = fakeProperty("loud", "org.mpris.MediaPlayer2", "VolumeWrites", 'u');
    ASSERT_TRUE(writesBefore);
    for (int i = 1; i <= 20; ++i)
        source->setVolume(float(i) / 32);
    EXPECT_TRUE(waitFor(
        [&] { return fakeProperty("loud", "org.mpris.MediaPlayer2.Player", "Volume", 'd') == 0.625; }));
    base::RunLoop::main().runFor(0.2);
    EXPECT_LE(fakeProperty("loud", "org.mpris.MediaPlayer2", "VolumeWrites", 'u'), *writesBefore + 2);
    EXPECT_EQ(source->volume(), 0.625f);
    EXPECT_TRUE(source->setVolume(7));
    EXPECT_EQ(source->volume(), 1.0f);

    ASSERT_TRUE(waitFor([&] { return source->canRaise(); }));
    source->raise();
    EXPECT_TRUE(waitFor([&] { return fakeProperty("loud", "org.mpris.MediaPlayer2", "Raised", 'u') == 1; }));

    // A player with an unusable Volume has none: the phone's volume applies.
    startFake("odd", "badvolume");
    ASSERT_TRUE(waitForFollowed("org.mpris.MediaPlayer2.odd"));
    base::RunLoop::main().runFor(0.2);
    EXPECT_FALSE(source->volume());
    EXPECT_FALSE(source->setVolume(0.5f));
    EXPECT_TRUE(base::SystemLog::shared().contains(
        "MPRIS: org.mpris.MediaPlayer2.odd sent an unusable Volume, taken as none"));
    base::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(MprisSourceTest, PlayersThatOnlyMirrorOthersAreNeverFollowed) {
    // playerctld by its name, and a second name of a process that already has a player.
    startFake("playerctld", "normal", "Playing");
    startFake("real", "twin", "realcopy");
    ASSERT_TRUE(waitForFollowed("org.mpris.MediaPlayer2.real"));
    base::RunLoop::main().runFor(0.3);
    EXPECT_EQ(source->followedPlayer(), "org.mpris.MediaPlayer2.real");
    EXPECT_EQ(source->nowPlayingApplication(), "org.mpris.real");
    for (const char* mirror : {"org.mpris.MediaPlayer2.playerctld", "org.mpris.MediaPlayer2.realcopy"})
        EXPECT_TRUE(base::SystemLog::shared().contains(std::string("MPRIS: ") + mirror +
                                                       " mirrors another player; not followed"))
            << mirror;
    // Not even when the real player leaves, or when asked for by name.
    quitFake("real");
    ASSERT_TRUE(waitForFollowed(std::nullopt));
    source->pin("playerctld");
    base::RunLoop::main().runFor(0.2);
    EXPECT_FALSE(source->followedPlayer());
}

TEST_F(MprisSourceTest, APeerWithAHundredNamesFillsTheSourceOnlyUpToItsBound) {
    startFake("crowd", "many", "100");
    ASSERT_TRUE(waitForFollowed("org.mpris.MediaPlayer2.crowd"));
    auto& log = base::SystemLog::shared();
    ASSERT_TRUE(waitFor([&] {
        return log.contains("MPRIS: more than 32 players on the bus; org.mpris.MediaPlayer2.crowd.n");
    }));
    base::RunLoop::main().runFor(0.3);
    EXPECT_EQ(source->followedPlayer(), "org.mpris.MediaPlayer2.crowd");
    const auto lines = log.lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.find("more than 32 players") != std::string::npos;
                            }),
              1);
    // Once the crowd has gone there is room again.
    quitFake("crowd");
    ASSERT_TRUE(waitForFollowed(std::nullopt));
    startFake("after", "normal", "Playing");
    EXPECT_TRUE(waitForTitle("Fake Song"));
}

TEST_F(MprisSourceTest, APinnedPlayerStaysFollowedAndCyclingGoesThroughThePlayersInOrder) {
    for (const char* suffix : {"alpha", "beta", "gamma"}) {
        startFake(suffix, "normal", "Paused");
        ASSERT_TRUE(waitForFollowed(std::string("org.mpris.MediaPlayer2.") + suffix));
    }
    source->pin("beta");
    ASSERT_TRUE(waitForFollowed("org.mpris.MediaPlayer2.beta"));
    // Another player starting to play does not take over from a pinned one.
    callPlayer("alpha", "PlayPause");
    base::RunLoop::main().runFor(0.3);
    EXPECT_EQ(source->followedPlayer(), "org.mpris.MediaPlayer2.beta");

    // Each step pins the next in order; after the last, the latest to play is followed again.
    struct Step {
        const char* followed;
        std::optional<std::string> pinned;
    } steps[] = {{"gamma", "org.mpris.MediaPlayer2.gamma"},
                 {"alpha", std::nullopt},
                 {"beta", "org.mpris.MediaPlayer2.beta"}};
    for (const Step& step : steps) {
        source->followNext();
        EXPECT_EQ(source->followedPlayer(), std::string("org.mpris.MediaPlayer2.") + step.followed);
        EXPECT_EQ(source->pinned(), step.pinned);
    }

    // A pin whose player is not there yet follows as usual until it comes; then it is followed.
    source->pin("delta");
    ASSERT_TRUE(waitForFollowed("org.mpris.MediaPlayer2.alpha"));
    startFake("delta", "normal", "Paused");
    EXPECT_TRUE(waitForFollowed("org.mpris.MediaPlayer2.delta"));
    // The pinned player leaving: the usual choice again.
    quitFake("delta");
    EXPECT_TRUE(waitForFollowed("org.mpris.MediaPlayer2.alpha"));
}

TEST_F(MprisSourceTest, ValuesOfTheWrongTypeAreAbsent) {
    startFake("wrong", "wrongtypes");
    ASSERT_TRUE(waitFor([&] { return !source->nowPlayingInfo().empty(); }));
    base::RunLoop::main().runFor(0.2); // the identity and position reads come back too
    const base::Dictionary info = source->nowPlayingInfo();
    EXPECT_EQ(text(info, kMRMediaRemoteNowPlayingInfoTitle), "<absent>");
    EXPECT_EQ(text(info, kMRMediaRemoteNowPlayingInfoArtist), "<absent>");
    for (const char* key : {kMRMediaRemoteNowPlayingInfoDuration, kMRMediaRemoteNowPlayingInfoArtworkData,
                            kMRMediaRemoteNowPlayingInfoElapsedTime})
        EXPECT_FALSE(base::lookup(info, key)) << key;
    EXPECT_FALSE(source->isPlaying());
    EXPECT_FALSE(source->volume());
    EXPECT_FALSE(source->canRaise());
    EXPECT_EQ(source->nowPlayingIdentity(), "wrong");
    EXPECT_TRUE(base::SystemLog::shared().contains(
        "MPRIS: org.mpris.MediaPlayer2.wrong sent an unusable xesam:title"));
}

TEST_F(MprisSourceTest, AHugeTitleIsCutWithOneLogLine) {
    startFake("big", "bigtitle");
    ASSERT_TRUE(waitForTitle(std::string(MprisMetadata::kMaxTextBytes, 'T')));
    // Sent again (Next signals the same Metadata): the same title, logged once. The pause
    // signalled after them shows they have all been read.
    for (int i = 0; i < 3; ++i)
        callPlayer("big", "Next");
    callPlayer("big", "PlayPause");
    ASSERT_TRUE(waitFor([&] { return !source->isPlaying(); }));
    const auto lines = base::SystemLog::shared().lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line ==
                                       "MPRIS: org.mpris.MediaPlayer2.big sent a xesam:title of 1048576 "
                                       "bytes, cut to 4096";
                            }),
              1);
}

// Thousands of signals queued before the source reads any: each kind ends on the
// player's last state, announced a few times at most (one announcement per turn,
// and none when nothing but the position changed).
TEST_F(MprisSourceTest, AFloodOfSignalsEndsOnTheLastStateWithFewAnnouncements) {
    constexpr int kSignals = 5000;
    struct Case {
        const char* kind;
        std::string title;
        double elapsed;
        int maxInfoPosts;
    };
    const Case cases[] = {
        // Far fewer than one a signal, however loaded the machine: a turn takes what the daemon
        // has written by then, and it writes many at a time.
        {"title", "Song 5000", 0, kSignals / 2},
        {"same", "Fake Song", 12, 0},
        // 1 ms steps: only those that part from the position's own clock are jumps.
        {"seeked", "Fake Song", 5, kSignals / 20},
    };
    for (const Case& c : cases) {
        const double caseStart = base::RunLoop::main().now();
        const std::string suffix = std::string("flood") + c.kind;
        startFake(suffix, "flood", c.kind, {std::to_string(kSignals)});
        ASSERT_TRUE(waitForTitle("Fake Song")) << c.kind;
        // Every read the player's arrival started has come back: only the flood posts from here.
        ASSERT_TRUE(waitFor([&] {
            return base::lookup(source->nowPlayingInfo(), kMRMediaRemoteNowPlayingInfoElapsedTime) &&
                   source->nowPlayingIdentity() == "Fake Player";
        }));
        base::RunLoop::main().runFor(0.1);
        infoPosts = playingPosts = 0;

        callPlayer(suffix, "Flood"); // answered once every signal is on its way to us
        // The last position the player gave, run on by the clock since (at most since the case began).
        const auto shows = [&] {
            const base::Dictionary info = source->nowPlayingInfo();
            auto* elapsed = base::lookup(info, kMRMediaRemoteNowPlayingInfoElapsedTime);
            const double ran = base::RunLoop::main().now() - caseStart;
            return text(info, kMRMediaRemoteNowPlayingInfoTitle) == c.title &&
                   (c.elapsed == 0 || (elapsed && *elapsed->asNumber() >= c.elapsed &&
                                       *elapsed->asNumber() <= c.elapsed + ran));
        };
        ASSERT_TRUE(waitFor(shows, 60))
            << c.kind << ": " << text(source->nowPlayingInfo(), kMRMediaRemoteNowPlayingInfoTitle);
        base::RunLoop::main().runFor(0.2); // whatever was still queued
        EXPECT_TRUE(shows()) << c.kind;
        EXPECT_LE(infoPosts, c.maxInfoPosts) << c.kind;
        EXPECT_EQ(playingPosts, 0) << c.kind;
        quitFake(suffix);
        // Gone before the next comes, so its leaving falls in no other case's count.
        ASSERT_TRUE(waitForFollowed(std::nullopt)) << c.kind;
    }
}

TEST_F(MprisSourceTest, ArtworkOnlyFromRegularLocalFilesAndDataUrls) {
    const std::string cover = "\xff\xd8\xff\xe0 not really a jpeg";
    fs::create_directories(scratch / "My Album");
    std::ofstream(scratch / "My Album" / "cover.jpg", std::ios::binary) << cover;
    ASSERT_EQ(mkfifo((scratch / "fifo").c_str(), 0600), 0);
    {
        // Sparse: a huge size on disk costs nothing to make.
        std::ofstream(scratch / "huge.jpg");
        fs::resize_file(scratch / "huge.jpg", uintmax_t(4) << 30);
    }
    std::ofstream(scratch / "unreadable.jpg") << cover;
    fs::permissions(scratch / "unreadable.jpg", fs::perms::none);
    const bool root = geteuid() == 0; // root reads any file

    struct Case {
        std::string url;
        std::optional<std::string> artwork;
    };
    const std::string base = "file://" + scratch.string();
    std::vector<Case> cases = {
        {base + "/My%20Album/cover.jpg", cover}, {"data:image/jpeg;base64,/9j/", "\xff\xd8\xff"},
        {"file:///dev/zero", std::nullopt},      {base + "/fifo", std::nullopt},
        {base + "/My%20Album", std::nullopt},    {base + "/huge.jpg", std::nullopt},
        {base + "/missing.jpg", std::nullopt},   {"https://example.com/cover.jpg", std::nullopt},
    };
    if (!root)
        cases.push_back({base + "/unreadable.jpg", std::nullopt});

    int n = 0;
    for (const auto& c : cases) {
        const std::string suffix = "art" + std::to_string(n++);
        startFake(suffix, "art", c.url);
        ASSERT_TRUE(waitForFollowed("org.mpris.MediaPlayer2." + suffix)) << c.url;
        ASSERT_TRUE(waitForTitle("Fake Song")) << c.url;
        const base::Dictionary info = source->nowPlayingInfo();
        auto* art = base::lookup(info, kMRMediaRemoteNowPlayingInfoArtworkData);
        std::optional<std::string> bytes;
        if (art && art->asData())
            bytes = std::string(art->asData()->begin(), art->asData()->end());
        EXPECT_EQ(bytes, c.artwork) << c.url;
        quitFake(suffix);
    }
}

TEST_F(MprisSourceTest, ASongFileWithoutAnArtUrlGivesTheCoverInside) {
    const auto songs = makeTaggedSongs();
    if (!songs)
        GTEST_SKIP() << "ffmpeg is not installed (scripts/install-deps)";
    auto artwork = [&] {
        const base::Dictionary info = source->nowPlayingInfo();
        auto* art = base::lookup(info, kMRMediaRemoteNowPlayingInfoArtworkData);
        return art && art->asData() ? std::string(art->asData()->begin(), art->asData()->end()) : "<absent>";
    };
    auto contents = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // Read off the main thread; the record has it, announced as an info change, once it is in.
    bool announced = false;
    auto token = base::NotificationCenter::defaultCenter().addObserver(
        kMRMediaRemoteNowPlayingInfoDidChangeNotification,
        [&](auto&) { announced = announced || artwork() == contents(*songs / "blue.png"); });
    const std::string song = "file://" + (*songs / "song.flac").string();
    setenv("TL_FAKE_SONG_URL", song.c_str(), 1);
    startFake("tagged", "normal", "Playing");
    EXPECT_TRUE(waitFor([&] { return announced; }));
    base::NotificationCenter::defaultCenter().removeObserver(token);

    // The player's own artwork comes first.
    setenv("TL_FAKE_ART_URL", ("file://" + (*songs / "red.png").string()).c_str(), 1);
    startFake("both", "normal", "Playing");
    unsetenv("TL_FAKE_ART_URL");
    unsetenv("TL_FAKE_SONG_URL");
    ASSERT_TRUE(waitForFollowed("org.mpris.MediaPlayer2.both"));
    ASSERT_TRUE(waitForTitle("Fake Song"));
    base::RunLoop::main().runFor(0.3);
    EXPECT_EQ(artwork(), contents(*songs / "red.png"));
    fs::remove_all(songs->parent_path());
}

TEST_F(MprisSourceTest, SongAfterSongReadsOneSongFileAtATime) {
    constexpr int kSongs = 2000;
    // A folder, not a song file: every read of it says so in the log, which counts the reads.
    fs::create_directories(scratch / "album.flac");
    setenv("TL_FAKE_SONG_URL", ("file://" + (scratch / "album.flac").string()).c_str(), 1);
    startFake("hurried", "flood", "title", {std::to_string(kSongs)});
    unsetenv("TL_FAKE_SONG_URL");
    ASSERT_TRUE(waitForTitle("Fake Song"));
    callPlayer("hurried", "Flood");
    ASSERT_TRUE(waitForTitle("Song " + std::to_string(kSongs)));
    ASSERT_TRUE(base::GlobalQueue::waitUntilIdle(5));
    base::RunLoop::main().runFor(0.2);
    const auto lines = base::SystemLog::shared().lines();
    const auto reads = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("album.flac is not a regular file") != std::string::npos;
    });
    EXPECT_GE(reads, 2);
    EXPECT_LE(reads, kSongs / 10);
}

TEST_F(MprisSourceTest, APlayerVanishingMidCallIsDropped) {
    // It exits on receiving the read of its state, which then never gets an answer.
    startFake("vanishing", "vanish");
    // Gone from the bus: whether its coming and going were announced depends on whether they
    // fell in one turn, but it is dropped either way.
    const pid_t pid = fakes.at("vanishing");
    bool exited = false;
    ASSERT_TRUE(waitFor([&] { return exited = exited || waitpid(pid, nullptr, WNOHANG) == pid; }));
    fakes.erase("vanishing");
    ASSERT_TRUE(waitFor([&] { return !nameHasOwner("org.mpris.MediaPlayer2.vanishing"); }));
    base::RunLoop::main().runFor(0.2);
    EXPECT_FALSE(source->followedPlayer());
    EXPECT_TRUE(source->nowPlayingInfo().empty());
    EXPECT_FALSE(source->isPlaying());
    // The source still follows players that behave.
    startFake("after", "normal", "Playing");
    EXPECT_TRUE(waitForTitle("Fake Song"));
}

TEST(MprisSourceNoBus, ConnectAnswersNothingWithOneLogLine) {
    const char* saved = getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string previous = saved ? saved : "";
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tunelet-mpris-bus", 1);
    base::SystemLog::shared().setMirrorsToStderr(false);
    base::SystemLog::shared().clear();
    EXPECT_FALSE(MprisSource::connect());
    const auto lines = base::SystemLog::shared().lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("MPRIS: no session bus reachable", 0), 0u) << lines[0];
    if (saved)
        setenv("DBUS_SESSION_BUS_ADDRESS", previous.c_str(), 1);
    else
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

} // namespace
