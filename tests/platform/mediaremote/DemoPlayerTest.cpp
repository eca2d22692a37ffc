/*
 * Checks a demo player on a virtual clock by comparing what it reports itself with the now-playing
 * record fetched through the platform call. A record holds a position and the moment it was taken,
 * so the tests move the clock through the run loop and derive the present position from the two.
 * The tests cover time and seeking, the end of a track on a short playlist, and what a record
 * carries for loaded tracks and their artwork. Counted notifications catch missing or extra posts.
 */
#include "MediaRemoteFixture.h"

#include "platform/base/DeviceRoot.h"
#include "support/TemporaryDeviceRoot.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <set>

using DemoPlayerTime = MediaRemoteFixture;

// A record is a fixed pair, not a running position. After 30 s of play it still says elapsed 0,
// stamped at the start, and the reader adds the time since. A pause takes a new pair, 30 at
// pausedAt, which must then stay put. The paused part compares the fields themselves, because
// recordedPosition would add the 100 s of pause and give 130.
TEST_F(DemoPlayerTime, ElapsedAndTimeStampAgreeWithTheClockAndAPausedStampStopsMoving) {
    base::RunLoop::main().runFor(10);
    player->play();
    const double startedAt = clock->absoluteTime();
    base::RunLoop::main().runFor(30);

    auto info = fetchInfo();
    EXPECT_DOUBLE_EQ(base::lookup(info, kMRMediaRemoteNowPlayingInfoElapsedTime)->asNumber().value(), 0);
    EXPECT_DOUBLE_EQ(base::lookup(info, kMRMediaRemoteNowPlayingInfoTimestamp)->asDate()->seconds, startedAt);
    EXPECT_DOUBLE_EQ(recordedPosition(info), 30);
    EXPECT_DOUBLE_EQ(player->elapsed(), 30);

    player->pause();
    const double pausedAt = clock->absoluteTime();
    base::RunLoop::main().runFor(100);
    info = fetchInfo();
    EXPECT_DOUBLE_EQ(base::lookup(info, kMRMediaRemoteNowPlayingInfoElapsedTime)->asNumber().value(), 30);
    EXPECT_DOUBLE_EQ(base::lookup(info, kMRMediaRemoteNowPlayingInfoTimestamp)->asDate()->seconds, pausedAt);
    EXPECT_DOUBLE_EQ(player->elapsed(), 30);
    // Nothing ends while paused, however long the pause.
    base::RunLoop::main().runFor(1000);
    EXPECT_EQ(title(fetchInfo()), "Neon Harbour");

    // Playing on takes a fresh pair, 30 at the present moment; with the old stamp the 1100 s of
    // pause would count as played.
    player->play();
    base::RunLoop::main().runFor(4);
    EXPECT_DOUBLE_EQ(recordedPosition(fetchInfo()), 34);
}

TEST_F(DemoPlayerTime, SeekMovesThePositionWithinTheTrackAndPostsTheChange) {
    player->play();
    // The clock stands still between the seeks, so the positions are exact. A target below zero is
    // clamped to 0.
    const struct { double to, expected; } seeks[] = {{90, 90}, {-5, 0}, {213.5, 213.5}};
    for (auto [to, expected] : seeks) {
        player->seek(to);
        EXPECT_DOUBLE_EQ(recordedPosition(fetchInfo()), expected) << "seek to " << to;
    }
    EXPECT_EQ(infoPosts, 4);
    // Half a second remained; the end timer follows the seek.
    base::RunLoop::main().runFor(1);
    EXPECT_EQ(title(fetchInfo()), "Harlem Shake");
    // The time past the end carries over into the next track: 213.5 + 1 passes the end at 214 by
    // 0.5.
    EXPECT_DOUBLE_EQ(player->elapsed(), 0.5);

    player->seek(NAN);
    EXPECT_DOUBLE_EQ(player->elapsed(), 0.5);
    EXPECT_TRUE(base::SystemLog::shared().contains("DemoPlayer: ignoring a seek"));
}

class DemoPlayerEnd : public MediaRemoteFixture {
  protected:
    std::vector<DemoTrack> playlist() const override {
        return {{"One", "A", std::nullopt, 10.0, 0.0}, {"Two", "B", std::nullopt, 20.0, 0.0}};
    }
};

TEST_F(DemoPlayerEnd, TheEndOfATrackPlaysTheNextAndTheLastWrapsToTheFirst) {
    player->play();
    // Both times are absolute. At 12 s the first track ended 2 s ago; at 35 s a lap of 10 + 20 s
    // is over and the first track is 5 s in again.
    base::RunLoop::main().runUntil(12);
    EXPECT_EQ(title(fetchInfo()), "Two");
    EXPECT_DOUBLE_EQ(recordedPosition(fetchInfo()), 2);

    base::RunLoop::main().runUntil(35);
    EXPECT_EQ(title(fetchInfo()), "One");
    EXPECT_DOUBLE_EQ(player->elapsed(), 5);
    EXPECT_TRUE(player->isPlaying());
    // Play, the change to "Two" and the wrap to "One" post once each.
    EXPECT_EQ(infoPosts, 3);
    EXPECT_EQ(playingPosts, 1); // advancing is no stop and start
}

TEST_F(DemoPlayerEnd, ATrackWithoutDurationPlaysOn) {
    player->play();
    // The duration goes while the track is playing, so the end expected at 10 s has to be given up
    // as well, or the player would move on there.
    player->removeField(DemoTrack::Field::Duration);
    base::RunLoop::main().runFor(500);
    EXPECT_EQ(title(fetchInfo()), "One");
    EXPECT_DOUBLE_EQ(player->elapsed(), 500);
}

using DemoPlayerRecord = MediaRemoteFixture;

TEST_F(DemoPlayerRecord, MissingFieldsAreAbsentAndEmptyOnesStayEmpty) {
    std::set<std::string> all = {
        kMRMediaRemoteNowPlayingInfoTitle,       kMRMediaRemoteNowPlayingInfoArtist,
        kMRMediaRemoteNowPlayingInfoArtworkData, kMRMediaRemoteNowPlayingInfoDuration,
        kMRMediaRemoteNowPlayingInfoElapsedTime, kMRMediaRemoteNowPlayingInfoTimestamp};
    const struct {
        const char* name;
        DemoTrack track;
        std::set<std::string> absent;
    } cases[] = {
        {"only a title",
         {"Solo", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
         {kMRMediaRemoteNowPlayingInfoArtist, kMRMediaRemoteNowPlayingInfoArtworkData,
          kMRMediaRemoteNowPlayingInfoDuration, kMRMediaRemoteNowPlayingInfoElapsedTime}},
        {"an empty title and artist", {"", "", "/Library/Tunelet/DemoTracks/shake.jpg", 60.0, 12.0}, {}},
        {"an artwork file that is not there",
         {"Lost", "Nobody", "/Library/Tunelet/DemoTracks/missing.jpg", 60.0, 0.0},
         {kMRMediaRemoteNowPlayingInfoArtworkData}},
        {"nothing",
         {},
         {kMRMediaRemoteNowPlayingInfoTitle, kMRMediaRemoteNowPlayingInfoArtist,
          kMRMediaRemoteNowPlayingInfoArtworkData, kMRMediaRemoteNowPlayingInfoDuration,
          kMRMediaRemoteNowPlayingInfoElapsedTime}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        player->load(c.track);
        const auto info = fetchInfo();
        std::set<std::string> present;
        for (auto& [key, value] : info)
            present.insert(key);
        std::set<std::string> expected;
        // Comparing whole sets also catches a key that should not be there. For the title alone,
        // six keys less four leave the title and the timestamp, which no case lists as absent.
        std::set_difference(all.begin(), all.end(), c.absent.begin(), c.absent.end(),
                            std::inserter(expected, expected.end()));
        EXPECT_EQ(present, expected);
    }
    player->load({"", "", std::nullopt, std::nullopt, std::nullopt});
    EXPECT_EQ(title(fetchInfo()), "");
    EXPECT_TRUE(base::SystemLog::shared().contains(
        "DemoPlayer: cannot read artwork /Library/Tunelet/DemoTracks/missing.jpg"));
}

// Every caller's record holds the app's own bytes, not a copy of them: a cover of tens of MB
// would otherwise cost its size again for each record alive.
TEST_F(DemoPlayerRecord, EveryRecordSharesTheAppsArtworkBytes) {
    player->play();
    const base::Data* held = player->artworkData();
    ASSERT_TRUE(held && !held->empty());
    // Both records stay alive together, so equal addresses mean one shared buffer and not a freed
    // one used again.
    const auto first = fetchInfo(), second = fetchInfo();
    for (const auto* info : {&first, &second})
        EXPECT_EQ(base::lookup(*info, kMRMediaRemoteNowPlayingInfoArtworkData)->asData()->data(),
                  held->data());
}

// None of these may be read: a FIFO would block the shell for good, a folder has no bytes, and a
// file past the limit is refused before a byte of it is read.
TEST_F(DemoPlayerRecord, ArtworkThatIsNoRegularFileOrTooLargeIsLeftOutAtOnce) {
    testsupport::TemporaryDeviceRoot root("demo-artwork");
    // Appended without a leading slash, since std::filesystem lets an absolute right-hand side
    // replace the root. The player gets the phone's path, with the slash.
    const auto folder = root.path() / "var/mobile/Media";
    std::filesystem::create_directories(folder / "folder.jpg");
    ASSERT_EQ(mkfifo((folder / "fifo.jpg").c_str(), 0644), 0);
    std::ofstream(folder / "huge.png").put('x');
    // One byte past the limit, the smallest size that must be refused.
    std::filesystem::resize_file(folder / "huge.png", DemoPlayer::kMaxArtworkBytes + 1); // sparse

    const struct {
        const char* file;
        const char* why;
    } cases[] = {
        {"fifo.jpg", "is a FIFO"}, {"folder.jpg", "is a folder"}, {"huge.png", "larger than 128 MB"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string phonePath = std::string("/var/mobile/Media/") + c.file;
        player->load({"Odd", "File", phonePath, 60.0, 0.0});
        const auto info = fetchInfo();
        // A refused picture costs only its own key; the track is still loaded and served.
        EXPECT_EQ(title(info), "Odd");
        EXPECT_EQ(base::lookup(info, kMRMediaRemoteNowPlayingInfoArtworkData), nullptr);
        EXPECT_TRUE(base::SystemLog::shared().contains("DemoPlayer: cannot read artwork " + phonePath));
        EXPECT_TRUE(base::SystemLog::shared().contains(c.why));
    }
}

TEST_F(DemoPlayerRecord, ALoadedTrackIsPausedAtItsElapsedTimeAndJoinsThePlaylistAfterTheCurrentOne) {
    player->play();
    player->next(); // "Harlem Shake"
    player->load({"Guest", "Visitor", std::nullopt, 300.0, 42.0});
    EXPECT_FALSE(player->isPlaying());
    // One post from play and one because load paused a playing player; next adds none.
    EXPECT_EQ(playingPosts, 2);
    auto info = fetchInfo();
    EXPECT_EQ(title(info), "Guest");
    EXPECT_EQ(*base::lookup(info, kMRMediaRemoteNowPlayingInfoDuration), base::Value(300.0));
    EXPECT_DOUBLE_EQ(recordedPosition(info), 42);

    // 42 s in, previous starts the track again; at its start it goes back a track.
    player->previous();
    EXPECT_EQ(title(fetchInfo()), "Guest");
    EXPECT_DOUBLE_EQ(recordedPosition(fetchInfo()), 0);
    player->previous();
    EXPECT_EQ(title(fetchInfo()), "Harlem Shake");
    // Forward goes over "Guest" again to the built-in track with the empty title, so load put
    // "Guest" between the two and removed nothing.
    player->next();
    player->next();
    EXPECT_EQ(title(fetchInfo()), "");
}

// Previous restarts the track once it has played more than 3 s, and goes back
// a track up to then; playing or paused alike.
TEST_F(DemoPlayerRecord, PreviousRestartsATrackPastItsFirstSeconds) {
    player->play();
    player->next(); // "Harlem Shake"
    const struct {
        double seconds;
        bool playing;
        const char* title;
    } cases[] = {
        {2.9, true, "Neon Harbour"}, {3.0, true, "Neon Harbour"},  {3.1, true, "Harlem Shake"},
        {120, true, "Harlem Shake"}, {120, false, "Harlem Shake"}, {1, false, "Neon Harbour"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.seconds << " s in, playing " << c.playing);
        // Each round starts on "Harlem Shake" and sets the state before the seek. Previous goes
        // back at 2.9 and at 3.0 exactly, and restarts from 3.1.
        c.playing ? player->play() : player->pause();
        player->seek(c.seconds);
        player->previous();
        EXPECT_EQ(title(fetchInfo()), c.title);
        EXPECT_DOUBLE_EQ(recordedPosition(fetchInfo()), 0);
        EXPECT_EQ(player->isPlaying(), c.playing);
        // Undoes the step back, so that the next round starts on "Harlem Shake" again.
        if (std::string(c.title) == "Neon Harbour")
            player->next();
    }
    // Time played counts as a seek does.
    player->play();
    base::RunLoop::main().runFor(5);
    player->previous();
    EXPECT_EQ(title(fetchInfo()), "Harlem Shake");
    EXPECT_DOUBLE_EQ(recordedPosition(fetchInfo()), 0);
}
