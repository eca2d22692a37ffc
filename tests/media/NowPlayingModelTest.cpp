/*
 * Drives a media view controller from a settable source and checks what it announces: song,
 * artwork, colours, app and playing position. A test changes the source's record or playing state,
 * then turns the main run loop; the controller's answers arrive there, and a recording subclass
 * appends them to a shared log that the test reads. Nothing is announced until the loop runs, so
 * log checks follow a loop turn. Source, loop, class registry and shell are shared by the whole
 * process, so the fixture puts back what a test changed.
 */
#include "ImageFixtures.h"
#include "MediaShell.h"

#include "media/QVMediaViewController.h"
#include "platform/base/Clock.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Timer.h"
#include "platform/mediaremote/DemoPlayer.h"
#include "platform/mediaremote/MediaRemoteService.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/springboard/SBApplicationController.h"
#include "platform/springboard/Shell.h"
#include "platform/ui/Screen.h"
#include "support/ProcessMediaSource.h"

#include <gtest/gtest.h>

#include <future>

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using mediatest::SettableSource;
using Scheme = QVMediaViewController::ColorScheme;

// What one song announcement carried. The artwork is a shared image, so tests can compare pointers
// to tell a reused decode from a new one.
struct Song {
    std::string name, artist;
    gfx::ImageRef artwork;
    Scheme scheme;
};
// What one position announcement carried: the two texts as shown, and elapsed time over length,
// which may fall outside 0 to 1.
struct Position {
    std::string length, elapsed;
    double fraction;
};
// Kept apart from the controller so it outlives it.
struct Announcements {
    std::vector<Song> songs;
    std::vector<Position> positions;
};

// Runs the real controller's handling first and then logs the arguments, so the log shows the
// calls without replacing the behaviour. It holds the log by shared pointer, so entries can still
// be read after the controller has gone.
class RecordingController : public QVMediaViewController {
  public:
    explicit RecordingController(std::shared_ptr<Announcements> log, gfx::ImageRef fallback = nullptr)
        : log_(std::move(log)), fallback_(std::move(fallback)) {}

    void songUpdateWithName(const std::string& name, const std::string& artist, gfx::ImageRef artwork,
                            const ColorScheme& scheme) override {
        QVMediaViewController::songUpdateWithName(name, artist, artwork, scheme);
        log_->songs.push_back({name, artist, artwork, scheme});
    }
    void updateSongLength(const std::string& length, const std::string& elapsed, double fraction) override {
        QVMediaViewController::updateSongLength(length, elapsed, fraction);
        log_->positions.push_back({length, elapsed, fraction});
    }
    gfx::ImageRef defaultAlbumImage() const override { return fallback_; }

    // Returns a reference to the live member, which changes as playing starts and stops. Copy the
    // pointer to examine a timer after it has been replaced.
    const std::shared_ptr<base::Timer>& timer() const { return timer_; }

  private:
    std::shared_ptr<Announcements> log_;
    gfx::ImageRef fallback_;
};

// An opaque white square, four bytes of 0xff per pixel: side 8 takes 256 bytes. The cast comes
// first so that the product is computed as size_t.
gfx::ImageRef plainImage(int side) {
    std::vector<uint8_t> pixels(size_t(side) * side * 4, 0xff);
    return gfx::Image::create(side, side, std::move(pixels));
}

// Gives each test a fresh source and log. Controllers from makeController stay in `made`, so a
// test may ignore the returned pointer and still have a live controller.
class MediaNowPlaying : public testing::Test {
  protected:
    std::shared_ptr<SettableSource> source = std::make_shared<SettableSource>();
    std::shared_ptr<Announcements> log = std::make_shared<Announcements>();
    std::vector<std::shared_ptr<RecordingController>> made;

    void SetUp() override {
        MediaRemoteService::shared().setSource(source);
        // Lets anything queued by the change of source run before a test creates its controller,
        // so it cannot add to the log.
        base::RunLoop::main().runUntilIdle();
    }
    void TearDown() override {
        // A running timer holds its controller; stop it so the controller goes.
        for (auto& controller : made)
            if (controller->timer())
                controller->timer()->invalidate();
        // Requests still waiting for an answer hold their controller too, so the loop must turn
        // before the list is cleared for the controllers to go here.
        base::RunLoop::main().runUntilIdle();
        made.clear();
        // Brings back a class that a test left out of the process-wide registry; without it later
        // tests would run without that class.
        rt::ClassRegistry::shared().restoreAll();
        testsupport::restoreDemoPlayer();
        base::RunLoop::main().runUntilIdle();
    }

    // Construction and init are separate steps. On return the start-up answers are still pending,
    // so a test can look at the state before them or set off further changes.
    std::shared_ptr<RecordingController> makeController(gfx::ImageRef fallback = nullptr) {
        auto controller = std::make_shared<RecordingController>(log, std::move(fallback));
        EXPECT_TRUE(controller->init());
        made.push_back(controller);
        return controller;
    }
    // A controller whose start-up announcements have run and been forgotten.
    std::shared_ptr<RecordingController> startedController(gfx::ImageRef fallback = nullptr) {
        auto controller = makeController(std::move(fallback));
        base::RunLoop::main().runUntilIdle();
        // Start-up logs a song and a position of its own. Dropping them lets a test expect exactly
        // one entry for one change.
        log->songs.clear();
        log->positions.clear();
        return controller;
    }

    // Looks the application up in the shell, so that tests can compare it by pointer with the one
    // the controller reports.
    static std::shared_ptr<SBApplication> installed(const char* bundleID) {
        return springboard::Shell::shared().applicationController()->applicationWithBundleIdentifier(
            bundleID);
    }
};

TEST_F(MediaNowPlaying, SongChangeAnnouncesTheRecord) {
    auto bytes = fixtures::solidJpeg(64, 64, 200, 30, 30);
    source->record = {{kMRMediaRemoteNowPlayingInfoTitle, "Harlem Shake"},
                      {kMRMediaRemoteNowPlayingInfoArtist, "Baauer"},
                      {kMRMediaRemoteNowPlayingInfoArtworkData, base::Data(bytes)}};
    source->app = "com.apple.Music";
    auto controller = startedController();

    // The record is already in place; setRecord takes a copy of it and serves here to announce the
    // change.
    source->setRecord(source->record);
    base::RunLoop::main().runUntilIdle();
    ASSERT_EQ(log->songs.size(), 1u);
    const Song& song = log->songs[0];
    EXPECT_EQ(song.name, "Harlem Shake");
    EXPECT_EQ(song.artist, "Baauer");
    ASSERT_NE(song.artwork, nullptr);
    EXPECT_EQ(song.artwork->pixelWidth(), 64);
    // The colours must come from the very picture that was announced, so they are computed again
    // from it.
    EXPECT_EQ(song.scheme, QVMediaViewController::mainColoursInImage(song.artwork.get()));
    EXPECT_EQ(controller->nowPlayingApp(), installed("com.apple.Music"));
    // With its times, from the same record: it has no length.
    ASSERT_EQ(log->positions.size(), 1u);
    EXPECT_EQ(log->positions[0].length, "0:00");
}

TEST_F(MediaNowPlaying, ArtworkIsDecodedOncePerDistinctBytes) {
    startedController();
    const base::Data red(fixtures::solidJpeg(64, 64, 200, 30, 30)),
        blue(fixtures::solidJpeg(64, 64, 30, 30, 200));
    // The loop turns after each record, so all four songs are announced and none is superseded by
    // the next.
    for (const auto& [title, bytes] : {std::pair{"One", red}, {"Two", red}, {"Three", blue}, {"Four", red}}) {
        source->setRecord(
            {{kMRMediaRemoteNowPlayingInfoTitle, title}, {kMRMediaRemoteNowPlayingInfoArtworkData, bytes}});
        base::RunLoop::main().runUntilIdle();
    }
    ASSERT_EQ(log->songs.size(), 4u);
    ASSERT_NE(log->songs[0].artwork, nullptr);
    EXPECT_EQ(log->songs[1].artwork, log->songs[0].artwork) << "the same bytes again are not decoded again";
    EXPECT_NE(log->songs[2].artwork, log->songs[1].artwork);
    // Only the latest cover is kept: red after blue is decoded again, giving a new image with the
    // same pixels, as the next check shows.
    EXPECT_NE(log->songs[3].artwork, log->songs[2].artwork);
    EXPECT_EQ(log->songs[3].artwork->pixelAt(0, 0), log->songs[0].artwork->pixelAt(0, 0));
}

// The cover is decoded on the global queue: while that cannot run, the main loop goes on turning
// and nothing of the song shows; once it has run, texts, artwork and colours come together.
TEST_F(MediaNowPlaying, TheSongWaitsForItsCoverWhileTheMainLoopTurns) {
    startedController();
    auto& loop = base::RunLoop::main();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // More blockers than the global queue has threads, so the decode waits behind them.
    for (int i = 0; i < 16; ++i)
        base::GlobalQueue::async([released] { released.wait(); });
    // The loop belongs to the whole process, so its timeout is remembered here and restored below.
    const double timeout = loop.globalWorkTimeout();
    // A short limit lets runUntilIdle return while the global queue is still held up; the test
    // needs to look at exactly that moment.
    loop.setGlobalWorkTimeout(0.01);
    source->setRecord(
        {{kMRMediaRemoteNowPlayingInfoTitle, "Covered"},
         {kMRMediaRemoteNowPlayingInfoArtworkData, base::Data(fixtures::solidJpeg(64, 64, 20, 90, 200))}});
    bool turned = false;
    base::MainQueue::async([&] { turned = true; });
    loop.runUntilIdle();
    // These checks are EXPECT and not ASSERT because an early return would leave the shared loop
    // with the short timeout.
    EXPECT_TRUE(turned);
    EXPECT_TRUE(log->songs.empty());
    EXPECT_TRUE(log->positions.empty()) << "the position comes with its song";

    // The blockers must be released before the drain, which otherwise would wait on work that
    // cannot finish. The decode queued behind them then runs, and the loop delivers its result.
    release.set_value();
    base::GlobalQueue::drain();
    loop.setGlobalWorkTimeout(timeout);
    loop.runUntilIdle();
    ASSERT_EQ(log->songs.size(), 1u);
    EXPECT_EQ(log->songs[0].name, "Covered");
    ASSERT_NE(log->songs[0].artwork, nullptr);
    EXPECT_EQ(log->songs[0].scheme, QVMediaViewController::mainColoursInImage(log->songs[0].artwork.get()));
    EXPECT_EQ(log->positions.size(), 1u);
}

// Song answers that come while a cover decodes: the last one is announced, once, with its own
// cover; an answer with the very bytes that are decoding waits for that decode.
TEST_F(MediaNowPlaying, ANewerSongSupersedesTheCoverStillDecoding) {
    const base::Data red(fixtures::solidJpeg(64, 64, 200, 30, 30)),
        blue(fixtures::solidJpeg(64, 64, 30, 30, 200));
    // An empty cover leaves the artwork key out altogether, which is how the "no cover" case is
    // made.
    auto song = [](const char* title, const base::Data& cover) {
        base::Dictionary record{{kMRMediaRemoteNowPlayingInfoTitle, title}};
        if (!cover.empty())
            record[kMRMediaRemoteNowPlayingInfoArtworkData] = cover;
        return record;
    };
    enum class Cover { Red, Blue, Fallback };
    struct Case {
        const char* what;
        std::vector<base::Dictionary> answers;
        std::string shown;
        Cover cover;
    } cases[] = {
        {"another cover", {song("Red", red), song("Blue", blue)}, "Blue", Cover::Blue},
        {"no cover", {song("Red", red), song("Bare", {})}, "Bare", Cover::Fallback},
        {"the same bytes", {song("Red", red), song("Red again", red)}, "Red again", Cover::Red},
        {"back to the one kept", {song("Blue", blue), song("Red", red)}, "Red", Cover::Red},
    };
    // A known image makes the "no cover" result recognisable by pointer.
    gfx::ImageRef fallback = plainImage(8);
    // One controller serves all the cases, so their order matters: the third leaves red as the
    // kept cover, and the fourth asks for blue and then returns to that red.
    startedController(fallback);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log->songs.clear();
        log->positions.clear();
        // The loop does not turn between the answers, so the second arrives before the first song
        // can be announced.
        for (const base::Dictionary& answer : c.answers)
            source->setRecord(answer);
        base::RunLoop::main().runUntilIdle();
        ASSERT_EQ(log->songs.size(), 1u);
        EXPECT_EQ(log->songs[0].name, c.shown);
        EXPECT_EQ(log->positions.size(), 1u);
        ASSERT_NE(log->songs[0].artwork, nullptr);
        EXPECT_EQ(log->songs[0].scheme,
                  QVMediaViewController::mainColoursInImage(log->songs[0].artwork.get()));
        if (c.cover == Cover::Fallback) {
            EXPECT_EQ(log->songs[0].artwork, fallback);
            continue;
        }
        // JPEG does not keep exact values, so the test compares channels: the red cover was made
        // with 200 red and 30 blue, the blue one the other way round.
        auto [r, g, b, a] = log->songs[0].artwork->pixelAt(0, 0);
        EXPECT_EQ(r > b, c.cover == Cover::Red) << int(r) << " " << int(b);
    }
}

// Name and artist are decided separately. A missing key takes the dashes, while an empty string is
// a real value and is passed on, as the row with only an empty artist shows.
TEST_F(MediaNowPlaying, MissingTitleAndArtistTakeDefaultsButEmptyOnesStay) {
    struct Case {
        base::Dictionary record;
        std::string name, artist;
    } cases[] = {
        {{}, "- - - -", "- - - -"},
        {{{kMRMediaRemoteNowPlayingInfoTitle, ""}, {kMRMediaRemoteNowPlayingInfoArtist, ""}}, "", ""},
        {{{kMRMediaRemoteNowPlayingInfoTitle, "Only a title"}}, "Only a title", "- - - -"},
        {{{kMRMediaRemoteNowPlayingInfoArtist, ""}}, "- - - -", ""},
        // A title that is not text counts as missing.
        {{{kMRMediaRemoteNowPlayingInfoTitle, 42}}, "- - - -", "- - - -"},
    };
    startedController();
    for (const Case& c : cases) {
        log->songs.clear();
        source->setRecord(c.record);
        base::RunLoop::main().runUntilIdle();
        ASSERT_EQ(log->songs.size(), 1u);
        EXPECT_EQ(log->songs[0].name, c.name);
        EXPECT_EQ(log->songs[0].artist, c.artist);
    }
}

TEST_F(MediaNowPlaying, ArtworkFallsBackToTheSubclassImage) {
    gfx::ImageRef fallback = plainImage(8);
    startedController(fallback);
    // Three ways to have no usable cover: no key, bytes that are not an image, and empty data.
    // Each must give the fallback itself, with the colours computed from it.
    for (base::Dictionary record :
         {base::Dictionary{},
          base::Dictionary{{kMRMediaRemoteNowPlayingInfoArtworkData, base::Data{1, 2, 3}}},
          base::Dictionary{{kMRMediaRemoteNowPlayingInfoArtworkData, base::Data{}}}}) {
        log->songs.clear();
        source->setRecord(record);
        base::RunLoop::main().runUntilIdle();
        ASSERT_EQ(log->songs.size(), 1u);
        EXPECT_EQ(log->songs[0].artwork, fallback);
        EXPECT_EQ(log->songs[0].scheme, QVMediaViewController::mainColoursInImage(fallback.get()));
    }
}

TEST_F(MediaNowPlaying, LargeArtworkIsDecodedOnlyAsLargeAsTheViewNeeds) {
    // 170 points at scale 2 need 340 pixels: 2000 px decodes at 2/8, 500 px.
    ASSERT_EQ(ui::Screen::main().scale(), 2);
    // No controller exists yet, so the record is set without announcing it; the start-up request
    // picks it up.
    source->record = {
        {kMRMediaRemoteNowPlayingInfoArtworkData, base::Data(fixtures::solidJpeg(2000, 2000, 0, 0, 0))}};
    makeController();
    base::RunLoop::main().runUntilIdle();
    ASSERT_EQ(log->songs.size(), 1u);
    ASSERT_NE(log->songs[0].artwork, nullptr);
    EXPECT_EQ(log->songs[0].artwork->pixelWidth(), 500);
    // Even a cover of one flat colour must yield two entries.
    EXPECT_EQ(log->songs[0].scheme.size(), 2u);
}

TEST_F(MediaNowPlaying, NowPlayingAppFallsBackToTheDefaultApp) {
    auto controller = makeController();
    EXPECT_EQ(controller->defaultApp(), "com.apple.Music");
    // The app is not known until the start-up answer has run, so it is null here and not yet the
    // default.
    EXPECT_EQ(controller->nowPlayingApp(), nullptr);
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(controller->nowPlayingApp(), installed("com.apple.Music"));

    // A playing app wins over the default one.
    source->app = "com.apple.weather";
    source->setRecord({});
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(controller->nowPlayingApp(), installed("com.apple.weather"));

    // Without the shell's media controller the default app stands in.
    rt::ClassRegistry::shared().leaveOut("SBMediaController");
    controller->setDefaultApp("com.apple.mobilenotes");
    controller->songChanged();
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(controller->nowPlayingApp(), installed("com.apple.mobilenotes"));

    // An app that is not installed gives null; the one found before must not linger.
    controller->setDefaultApp("com.example.notinstalled");
    controller->songChanged();
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(controller->nowPlayingApp(), nullptr);
}

// Position is the elapsed value plus the time since the stamp, and the fraction is that over the
// duration: 30 + 5 = 35 s of 200 gives 0.175. Elapsed values up to 1.0 count as 0. Texts drop the
// fraction of a second, so 4.5 s reads 0:04. Nothing is clamped: 190 + 20 gives 1.05, and 30 − 40
// gives −0.05.
TEST_F(MediaNowPlaying, PositionFromTheRecord) {
    // The duration as it is after passing through a float. With a double the fraction for this row
    // would be exactly 1, and the comparison below is fine enough to tell the difference.
    const double dt215 = double(float(215.7));
    struct Case {
        const char* what;
        std::optional<double> duration, elapsed, stampAgo;
        std::string length, elapsedText;
        double fraction;
    } cases[] = {
        {"200 s, 30 s, 5 s ago", 200, 30, 5, "3:20", "0:35", 0.175},
        {"0.8 s counts as 0", 200, 0.8, 3, "3:20", "0:03", 3.0 / 200},
        {"1.0 s counts as 0", 200, 1.0, 3, "3:20", "0:03", 3.0 / 200},
        {"1.5 s counts", 200, 1.5, 3, "3:20", "0:04", 4.5 / 200},
        // Single precision: the duration is just below 215.7, so its own value overshoots.
        {"215.7 s", 215.7, 215.7, 0, "3:35", "3:35", (215.7 / dt215) * dt215 / dt215},
        {"duration 0", 0, 50, 10, "0:00", "0:00", 0},
        {"no duration", std::nullopt, 50, 10, "0:00", "0:00", 0},
        {"no elapsed value", 200, std::nullopt, 7, "3:20", "0:07", 7.0 / 200},
        {"past the end, not clamped", 200, 190, 20, "3:20", "3:30", 1.05},
        {"stamp in the future", 200, 30, -40, "3:20", "0:-10", -0.05},
        {"no stamp: taken as now", 200, 42, std::nullopt, "3:20", "0:42", 0.21},
        {"no stamp, no elapsed", 200, std::nullopt, std::nullopt, "3:20", "0:00", 0},
    };
    auto controller = startedController();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        base::Dictionary record;
        // This asks whether there is a value, not whether it is nonzero: the "duration 0" row
        // stores a 0, while "no duration" leaves the key out.
        if (c.duration)
            record[kMRMediaRemoteNowPlayingInfoDuration] = *c.duration;
        if (c.elapsed)
            record[kMRMediaRemoteNowPlayingInfoElapsedTime] = *c.elapsed;
        if (c.stampAgo)
            record[kMRMediaRemoteNowPlayingInfoTimestamp] =
                base::Date{mediatest::absoluteNow() - *c.stampAgo};
        // Set without announcing a change, so the single position logged comes from the direct
        // call below.
        source->record = record;
        log->positions.clear();
        controller->calulateElapsedTime();
        base::RunLoop::main().runUntilIdle();
        ASSERT_EQ(log->positions.size(), 1u);
        EXPECT_EQ(log->positions[0].length, c.length);
        EXPECT_EQ(log->positions[0].elapsed, c.elapsedText);
        EXPECT_DOUBLE_EQ(log->positions[0].fraction, c.fraction);
    }
}

TEST_F(MediaNowPlaying, OddDurationsGiveTextsWithoutFailing) {
    auto controller = startedController();
    // Two values far outside the integer range and one that is not a number. The test asks only
    // that both texts exist and does not fix what they say.
    for (double duration : {1e300, -1e300, std::numeric_limits<double>::quiet_NaN()}) {
        source->record = {{kMRMediaRemoteNowPlayingInfoDuration, duration},
                          {kMRMediaRemoteNowPlayingInfoTimestamp, base::Date{mediatest::absoluteNow()}}};
        log->positions.clear();
        controller->calulateElapsedTime();
        base::RunLoop::main().runUntilIdle();
        ASSERT_EQ(log->positions.size(), 1u);
        EXPECT_FALSE(log->positions[0].length.empty());
        EXPECT_FALSE(log->positions[0].elapsed.empty());
    }
}

TEST_F(MediaNowPlaying, OneTimerWhilePlayingFiringEachSecond) {
    source->record = {{kMRMediaRemoteNowPlayingInfoDuration, 200.0},
                      {kMRMediaRemoteNowPlayingInfoTimestamp, base::Date{mediatest::absoluteNow()}}};
    auto controller = startedController();
    auto& loop = base::RunLoop::main();
    EXPECT_EQ(controller->timer(), nullptr);

    source->setPlaying(true);
    loop.runUntilIdle();
    // The copy keeps the first timer alive after the controller drops it, so its validity can be
    // checked later.
    auto first = controller->timer();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->repeats());
    EXPECT_EQ(first->interval(), 1.0);
    // Not at once: the first firing is one second later.
    EXPECT_TRUE(log->positions.empty());

    // Half a second makes a restart visible: the first timer was due at 1.0 s, the one replacing
    // it is due at 1.5 s.
    loop.runFor(0.5);
    // A second yes replaces the timer, restarted from now.
    source->setPlaying(true);
    loop.runUntilIdle();
    auto second = controller->timer();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_FALSE(first->isValid());
    EXPECT_DOUBLE_EQ(second->fireTime(), loop.now() + 1.0);

    // The new timer fires at 1.5, 2.5 and 3.5 s after the stamp. That makes three positions, the
    // last one 3.5 s shown as 0:03.
    loop.runFor(3.0);
    ASSERT_EQ(log->positions.size(), 3u);
    EXPECT_EQ(log->positions.back().elapsed, "0:03");

    source->setPlaying(false);
    loop.runUntilIdle();
    EXPECT_EQ(controller->timer(), nullptr);
    EXPECT_FALSE(second->isValid());
    // Long enough for three more firings, had stopping not ended the timer.
    loop.runFor(3.0);
    EXPECT_EQ(log->positions.size(), 3u);
}

TEST_F(MediaNowPlaying, StartWithMusicPlayingComputesThePositionOnce) {
    source->record = {{kMRMediaRemoteNowPlayingInfoTitle, "Playing already"},
                      {kMRMediaRemoteNowPlayingInfoDuration, 200.0},
                      {kMRMediaRemoteNowPlayingInfoElapsedTime, 30.0},
                      {kMRMediaRemoteNowPlayingInfoTimestamp, base::Date{mediatest::absoluteNow()}}};
    // Set directly, so no playing notification goes out and the controller has to find the state
    // by asking.
    source->playing = true;
    auto controller = makeController();
    // The answers come later, song first.
    EXPECT_TRUE(log->songs.empty());
    base::RunLoop::main().runUntilIdle();
    ASSERT_EQ(log->songs.size(), 1u);
    EXPECT_EQ(log->songs[0].name, "Playing already");
    ASSERT_EQ(log->positions.size(), 1u);
    EXPECT_EQ(log->positions[0].elapsed, "0:30");

    base::RunLoop::main().runFor(5);
    // Although music plays, the start alone creates no timer, so five seconds add no position.
    EXPECT_EQ(log->positions.size(), 1u);
    EXPECT_EQ(controller->timer(), nullptr);

    // The notification is what starts the timer, even though the playing state has not changed. It
    // fires one second later, at 30 + 5 + 1 = 36 s.
    base::NotificationCenter::defaultCenter().post(
        kMRMediaRemoteNowPlayingApplicationIsPlayingDidChangeNotification);
    base::RunLoop::main().runFor(1);
    ASSERT_EQ(log->positions.size(), 2u);
    EXPECT_EQ(log->positions[1].elapsed, "0:36");
}

// No timer runs while paused: each song change (a paused player taking over, a seek, the
// player gone) shows that song's own times at once, never the previous song's.
TEST_F(MediaNowPlaying, EverySongChangeShowsItsOwnTimesWhilePaused) {
    // The stamps share one instant, and draining the loop must not move the clock: the fractions
    // are exactly 6/60 and 45/60.
    const double now = mediatest::absoluteNow();
    // The old song has a different length and position, so times left over from it would show up
    // as 3:20 and 0:30.
    source->record = {{kMRMediaRemoteNowPlayingInfoTitle, "Old"},
                      {kMRMediaRemoteNowPlayingInfoDuration, 200.0},
                      {kMRMediaRemoteNowPlayingInfoElapsedTime, 30.0},
                      {kMRMediaRemoteNowPlayingInfoTimestamp, base::Date{now}}};
    auto controller = startedController();
    struct Case {
        const char* what;
        base::Dictionary record;
        std::string length, elapsed;
        double fraction;
    } cases[] = {
        {"a paused player takes over",
         {{kMRMediaRemoteNowPlayingInfoTitle, "New"},
          {kMRMediaRemoteNowPlayingInfoDuration, 60.0},
          {kMRMediaRemoteNowPlayingInfoElapsedTime, 6.0},
          {kMRMediaRemoteNowPlayingInfoTimestamp, base::Date{now}}},
         "1:00",
         "0:06",
         0.1},
        {"it seeks while paused",
         {{kMRMediaRemoteNowPlayingInfoTitle, "New"},
          {kMRMediaRemoteNowPlayingInfoDuration, 60.0},
          {kMRMediaRemoteNowPlayingInfoElapsedTime, 45.0},
          {kMRMediaRemoteNowPlayingInfoTimestamp, base::Date{now}}},
         "1:00",
         "0:45",
         0.75},
        {"it quits", {}, "0:00", "0:00", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log->positions.clear();
        source->setRecord(c.record);
        base::RunLoop::main().runUntilIdle();
        ASSERT_EQ(log->positions.size(), 1u);
        EXPECT_EQ(log->positions[0].length, c.length);
        EXPECT_EQ(log->positions[0].elapsed, c.elapsed);
        EXPECT_DOUBLE_EQ(log->positions[0].fraction, c.fraction);
        EXPECT_EQ(controller->timer(), nullptr);
    }
}

TEST_F(MediaNowPlaying, PendingAnswerKeepsTheControllerAndAGoneOneHearsNothing) {
    {
        // Made directly and not through makeController, whose list would keep it alive. When the
        // block ends the test holds no reference.
        auto controller = std::make_shared<RecordingController>(log);
        ASSERT_TRUE(controller->init());
    }
    // The two start-up requests still hold it.
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(log->songs.size(), 1u);
    EXPECT_EQ(log->positions.size(), 1u);

    // Now gone: its subscriptions do nothing.
    source->setRecord({});
    // Both kinds of change are sent. A subscription that kept the controller alive would log a
    // second song, so the unchanged count below shows that it has gone.
    source->setPlaying(true);
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(log->songs.size(), 1u);
}

} // namespace
