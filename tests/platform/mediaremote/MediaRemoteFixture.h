/*
 * Sets up a test around the shared media service: the clock is installed before the player is
 * made, the player becomes the service's source, and only then does the counting of posts begin.
 * Tests act on the player and read the result back through fetchInfo, whose record the helpers
 * after it interpret. The log, run loop and service outlive a test, so SetUp and TearDown put them
 * in order around it.
 */
#pragma once
// A fresh demo player as the service's source, on a virtual clock, with the
// two notifications counted.
#include "platform/base/Clock.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SystemLog.h"
#include "platform/mediaremote/DemoPlayer.h"
#include "platform/mediaremote/MediaRemoteService.h"
#include "support/ProcessMediaSource.h"

#include <gtest/gtest.h>

class MediaRemoteFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        base::SystemLog::shared().setMirrorsToStderr(false);
        base::SystemLog::shared().clear();
        clock = std::make_shared<base::VirtualClock>();
        base::RunLoop::main().setClock(clock);
        player = std::make_shared<DemoPlayer>(playlist());
        MediaRemoteService::shared().setSource(player);
        auto& center = base::NotificationCenter::defaultCenter();
        tokens = {center.addObserver(kMRMediaRemoteNowPlayingInfoDidChangeNotification,
                                     [this](auto&) { ++infoPosts; }),
                  center.addObserver(kMRMediaRemoteNowPlayingApplicationIsPlayingDidChangeNotification,
                                     [this](auto&) { ++playingPosts; })};
    }

    void TearDown() override {
        // The observers capture this, so they have to be gone before the fixture is destroyed.
        for (auto token : tokens)
            base::NotificationCenter::defaultCenter().removeObserver(token);
        testsupport::restoreDemoPlayer();
        player.reset();
        base::RunLoop::main().runUntilIdle();
    }

    // SetUp calls this rather than a constructor, so an override in a derived fixture takes
    // effect.
    virtual std::vector<DemoTrack> playlist() const { return DemoPlayer::builtInPlaylist(); }

    // The record the service answers now, through the platform call.
    base::Dictionary fetchInfo() {
        std::optional<base::Dictionary> answer;
        MRMediaRemoteGetNowPlayingInfo(base::Queue::main(),
                                       [&](const base::Dictionary& info) { answer = info; });
        base::RunLoop::main().runUntilIdle();
        return answer.value_or(base::Dictionary{{"no answer", true}});
    }

    static std::string title(const base::Dictionary& info) {
        return base::lookup<std::string>(info, kMRMediaRemoteNowPlayingInfoTitle).value_or("<absent>");
    }

    // The position the record describes at the clock's absolute time.
    double recordedPosition(const base::Dictionary& info) const {
        // Holds while playing or right after a change: elapsed 30 stamped 4 s ago gives 34. Both
        // keys must be present, as an absent one looks up as nullptr.
        const double elapsed =
            base::lookup(info, kMRMediaRemoteNowPlayingInfoElapsedTime)->asNumber().value();
        const double stamp = base::lookup(info, kMRMediaRemoteNowPlayingInfoTimestamp)->asDate()->seconds;
        return elapsed + (clock->absoluteTime() - stamp);
    }

    std::shared_ptr<base::VirtualClock> clock;
    std::shared_ptr<DemoPlayer> player;
    std::vector<base::NotificationCenter::Token> tokens;
    int infoPosts = 0;
    int playingPosts = 0;
};
