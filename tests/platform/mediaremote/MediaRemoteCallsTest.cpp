/*
 * Drives the media remote calls the way a client does and checks answers, state and notification
 * counts against the demo player behind the shared service. Questions are answered through the
 * main queue, so a test has to run the main run loop before it looks at an answer, which fetchInfo
 * does by itself. The counts in infoPosts and playingPosts add up over a whole test. The expected
 * titles rely on the order of the built-in playlist.
 */
#include "MediaRemoteFixture.h"

using MediaRemoteCalls = MediaRemoteFixture;

TEST_F(MediaRemoteCalls, AnswersArriveOnceOnTheMainQueueAfterTheCallReturnsAndKeepTheirCapturesAlive) {
    player->play();
    auto owner = std::make_shared<int>(7);
    // Watches the integer without keeping it alive, so it shows whether any callback still holds a
    // copy of owner.
    std::weak_ptr<int> watch = owner;
    int infoAnswers = 0, playingAnswers = 0;
    bool playing = false;

    MRMediaRemoteGetNowPlayingInfo(base::Queue::main(), [&, owner](const base::Dictionary& info) {
        ++infoAnswers;
        EXPECT_EQ(title(info), "Neon Harbour");
    });
    MRMediaRemoteGetNowPlayingApplicationIsPlaying(base::Queue::main(), [&, owner](bool answer) {
        // Answers run in the order they were asked.
        EXPECT_EQ(infoAnswers, 1);
        ++playingAnswers;
        playing = answer;
    });
    // From here only the copies captured by the two waiting callbacks keep the integer alive.
    owner.reset();
    EXPECT_EQ(infoAnswers + playingAnswers, 0);
    EXPECT_FALSE(watch.expired());

    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(infoAnswers, 1);
    EXPECT_EQ(playingAnswers, 1);
    EXPECT_TRUE(playing);
    // Once delivered, the callbacks must be destroyed together with their captures; a service that
    // kept them would still hold the integer.
    EXPECT_TRUE(watch.expired());

    // A second run with nothing new asked must not deliver either answer again.
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(infoAnswers + playingAnswers, 2);
}

TEST_F(MediaRemoteCalls, NothingIsLoadedOrRunningBeforeTheFirstPlay) {
    EXPECT_TRUE(fetchInfo().empty());
    EXPECT_FALSE(MediaRemoteService::shared().isPlaying());
    EXPECT_EQ(MediaRemoteService::shared().nowPlayingApplication(), std::nullopt);
    EXPECT_FALSE(player->isRunning());
    // Skipping with nothing loaded loads nothing.
    MRMediaRemoteSendCommand(kMRNextTrack, nullptr);
    MRMediaRemoteSendCommand(kMRPreviousTrack, nullptr);
    EXPECT_TRUE(fetchInfo().empty());
    EXPECT_EQ(infoPosts + playingPosts, 0);
}

TEST_F(MediaRemoteCalls, TheThreeCommandsChangeWhatPlaysAndPostTheRightNotifications) {
    int launches = 0;
    player->setLaunchHandler([&] { ++launches; });
    struct Step {
        int command;
        const char* title;
        bool playing;
        // Running totals since the start of the test, not changes per step: the first pause moves
        // playingPosts from 1 to 2 and leaves infoPosts at 5.
        int infoPosts, playingPosts;
    };
    const Step steps[] = {
        {kMRTogglePlayPause, "Neon Harbour", true, 1, 1}, // first play loads the first track
        {kMRNextTrack, "Harlem Shake", true, 2, 1},
        {kMRPreviousTrack, "Neon Harbour", true, 3, 1},
        {kMRPreviousTrack, "Small Hours", true, 4, 1}, // before the first comes the last
        {kMRNextTrack, "Neon Harbour", true, 5, 1},
        {kMRTogglePlayPause, "Neon Harbour", false, 5, 2},
        {kMRNextTrack, "Harlem Shake", false, 6, 2}, // skipping keeps a pause
        {3, "Harlem Shake", false, 6, 2},            // not a command the service carries out
        {kMRTogglePlayPause, "Harlem Shake", true, 6, 3},
    };
    // The steps build on one another, so moving or removing one changes what all later rows should
    // expect.
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << "command " << step.command << " to " << step.title);
        MRMediaRemoteSendCommand(step.command, nullptr);
        // Comes before the counts are read because fetchInfo also runs the main loop until it is
        // idle.
        EXPECT_EQ(title(fetchInfo()), step.title);
        EXPECT_EQ(MediaRemoteService::shared().isPlaying(), step.playing);
        EXPECT_EQ(infoPosts, step.infoPosts);
        EXPECT_EQ(playingPosts, step.playingPosts);
    }
    // Playback started twice, in the first and the last step, yet the launch handler ran only for
    // the first.
    EXPECT_EQ(launches, 1);
    EXPECT_TRUE(player->isRunning());
    EXPECT_TRUE(base::SystemLog::shared().contains("command 3 is not supported"));
}

TEST_F(MediaRemoteCalls, NowPlayingApplicationIsTheMusicAppWhileASongIsLoaded) {
    player->play();
    EXPECT_EQ(MediaRemoteService::shared().nowPlayingApplication(), "com.apple.Music");
    player->pause();
    EXPECT_EQ(MediaRemoteService::shared().nowPlayingApplication(), "com.apple.Music");
    player->stop();
    EXPECT_EQ(MediaRemoteService::shared().nowPlayingApplication(), std::nullopt);
    EXPECT_TRUE(fetchInfo().empty());
    // Play and pause account for both posts; stopping a player that is already paused adds none.
    EXPECT_EQ(playingPosts, 2);
}

TEST_F(MediaRemoteCalls, WithoutASourceTheServiceAnswersNothingAndIgnoresCommands) {
    player->play();
    MediaRemoteService::shared().setSource(nullptr);
    EXPECT_EQ(infoPosts, 2); // the play's track change, then the switch
    // One post for the play and one for losing the source while it was playing.
    EXPECT_EQ(playingPosts, 2);
    EXPECT_TRUE(fetchInfo().empty());
    EXPECT_EQ(MediaRemoteService::shared().nowPlayingApplication(), std::nullopt);

    // The player left behind keeps playing but no longer reaches the notifications.
    MRMediaRemoteSendCommand(kMRNextTrack, nullptr);
    // The only skip that may count. Harlem Shake directly follows the first track, so had the
    // command above reached the player too, the title would already be a later one.
    player->next();
    EXPECT_EQ(title(player->nowPlayingInfo()), "Harlem Shake");
    EXPECT_EQ(infoPosts, 2);
}
