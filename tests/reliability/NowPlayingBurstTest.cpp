// Ten thousand now-playing changes in one burst, each answered by a request
// for the record, as the player's model does.
#include "platform/base/Clock.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SystemLog.h"
#include "platform/mediaremote/DemoPlayer.h"
#include "platform/mediaremote/MediaRemote.h"
#include "platform/mediaremote/MediaRemoteService.h"
#include "support/ProcessMediaSource.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Answers each change notification with a request for the record and counts notifications and
// answers separately, so a test can see how many requests are waiting at any point.
struct ReliabilityBurstTest : ::testing::Test {
    void SetUp() override {
        base::SystemLog::shared().setMirrorsToStderr(false);
        base::RunLoop::main().setClock(std::make_shared<base::VirtualClock>());
        player =
            std::make_shared<DemoPlayer>(std::vector<DemoTrack>{{.title = "Harlem Shake", .duration = 196},
                                                                {.title = "Second", .duration = 120},
                                                                {.title = "Third"}});
        MediaRemoteService::shared().setSource(player);
        base::RunLoop::main().runUntilIdle();
        token = base::NotificationCenter::defaultCenter().addObserver(
            kMRMediaRemoteNowPlayingInfoDidChangeNotification, [this](const base::Notification&) {
                ++requests;
                // The handler never reads alive. The copy lasts as long as the handler does, which
                // makes the reference count of inFlight a count of handlers not yet destroyed.
                MRMediaRemoteGetNowPlayingInfo(base::Queue::main(), [this, alive = inFlight](
                                                                        const base::Dictionary& record) {
                    ++answers;
                    auto title = record.find(kMRMediaRemoteNowPlayingInfoTitle);
                    lastTitle = title != record.end() && title->second.asString() ? *title->second.asString()
                                                                                  : "<none>";
                });
            });
    }
    void TearDown() override {
        // The observer captures this, so it goes before the player is restored, which could
        // otherwise trigger new requests. The loop then turns while the fixture still exists, for
        // handlers that are still queued.
        base::NotificationCenter::defaultCenter().removeObserver(token);
        testsupport::restoreDemoPlayer();
        base::RunLoop::main().runUntilIdle();
    }

    // Requests still waiting for their answer hold one reference each.
    long outstanding() const { return inFlight.use_count() - 1; }

    std::shared_ptr<DemoPlayer> player;
    std::shared_ptr<int> inFlight = std::make_shared<int>(0);
    base::NotificationCenter::Token token = 0;
    long requests = 0, answers = 0;
    std::string lastTitle;
};

} // namespace

TEST_F(ReliabilityBurstTest, TenThousandSongChangesEndOnTheLastSongWithNothingLeftOver) {
    player->load({.title = "Loaded", .duration = 60});
    base::RunLoop::main().runUntilIdle();
    // The load above has its own notifications; they are drained and then zeroed out of the
    // counts.
    requests = answers = 0;

    constexpr int kBurst = 10000;
    for (int i = 0; i < kBurst; ++i)
        player->next();
    // One request per change, none answered before the loop turns: the backlog
    // is bounded by the burst itself.
    EXPECT_EQ(requests, kBurst);
    EXPECT_EQ(outstanding(), kBurst);

    bool stillResponsive = false;
    // Queued behind the whole backlog, so it runs only if the loop gets through the burst.
    base::MainQueue::async([&] { stillResponsive = true; });
    base::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(stillResponsive);
    EXPECT_EQ(answers, kBurst);
    EXPECT_EQ(outstanding(), 0) << "answered requests keep their handlers";
    ASSERT_NE(player->currentTrack(), nullptr);
    EXPECT_EQ(lastTitle, player->currentTrack()->title.value_or("<none>"));

    // A second burst straight after behaves the same: nothing accumulated.
    for (int i = 0; i < kBurst; ++i)
        base::NotificationCenter::defaultCenter().post(kMRMediaRemoteNowPlayingInfoDidChangeNotification);
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(answers, 2 * kBurst);
    EXPECT_EQ(outstanding(), 0);
    EXPECT_EQ(lastTitle, player->currentTrack()->title.value_or("<none>"));
}
