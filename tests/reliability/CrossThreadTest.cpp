// The paths that leave the main thread: launching an app from the global
// queue, whose task hops back to main through the workspace, and decoding a
// song's cover, whose result comes back to the now-playing model. Built and
// run under the thread sanitizer by scripts/test as well as in the usual presets.
#include "media/MediaShell.h"
#include "media/QVAppManager.h"
#include "media/QVMediaViewController.h"
#include "platform/base/RunLoop.h"
#include "platform/graphics/ImageDecoder.h"
#include "platform/graphics/PngEncoder.h"
#include "platform/mediaremote/DemoPlayer.h"
#include "platform/mediaremote/MediaRemoteService.h"
#include "platform/springboard/SBApplication.h"
#include "platform/springboard/SBApplicationController.h"
#include "platform/springboard/Shell.h"
#include "support/BootedShellEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using springboard::Shell;

[[maybe_unused]] testing::Environment* const kEnvironment =
    testing::AddGlobalTestEnvironment(new testsupport::BootedShellEnvironment("tl-threads"));

std::shared_ptr<SBApplication> installed(const char* bundleID) {
    return Shell::shared().applicationController()->applicationWithBundleIdentifier(bundleID);
}

// Turns the main loop while other threads work, until `done` says so.
template <class Done> void turnMainUntil(Done done) {
    while (!done()) {
        base::RunLoop::main().runUntilIdle();
        std::this_thread::yield();
    }
    base::RunLoop::main().runUntilIdle();
}

TEST(ReliabilityThreads, AppsOpenedFromTheGlobalQueueReachTheFrontOnMain) {
    const char* ids[] = {"com.apple.weather", "com.apple.mobilecal", "com.apple.mobilenotes",
                         "com.apple.Maps"};
    std::vector<std::shared_ptr<SBApplication>> apps;
    for (const char* id : ids) {
        apps.push_back(installed(id));
        ASSERT_NE(apps.back(), nullptr) << id;
    }
    // Launch requests while the main loop is turning, as a tap does.
    std::atomic<bool> drained = false;
    for (int round = 0; round < 25; ++round)
        for (auto& app : apps)
            QVAppManager::sharedInstance()->openApp(app, false);
    std::thread waiter([&] {
        base::GlobalQueue::drain();
        drained = true;
    });
    turnMainUntil([&] { return drained.load(); });
    waiter.join();

    auto front = QVAppManager::sharedInstance()->currentApp();
    ASSERT_NE(front, nullptr);
    EXPECT_NE(std::find(apps.begin(), apps.end(), front), apps.end());
    for (auto& app : apps)
        EXPECT_TRUE(app->isRunning()) << app->bundleIdentifier();
    Shell::shared().pressHome();
    base::RunLoop::main().runUntilIdle();
}

TEST(ReliabilityThreads, TasksPostedFromManyThreadsEachRunOnceOnMain) {
    constexpr int kThreads = 4, kEach = 500;
    const auto mainThread = std::this_thread::get_id();
    int ran = 0;          // main thread only
    bool offMain = false; // main thread only
    std::atomic<int> globalRan = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kEach; ++i) {
                base::RunLoop::main().post([&] {
                    offMain |= std::this_thread::get_id() != mainThread;
                    ++ran;
                });
                base::GlobalQueue::async([&] {
                    ++globalRan;
                    base::MainQueue::async([&] { ++ran; });
                });
            }
        });
    turnMainUntil([&] { return ran == 2 * kThreads * kEach; });
    for (auto& thread : threads)
        thread.join();
    base::GlobalQueue::drain();
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(ran, 2 * kThreads * kEach);
    EXPECT_EQ(globalRan.load(), kThreads * kEach);
    EXPECT_FALSE(offMain);
}

// A PNG whose rows are inflated on the reader's own thread while the decoding thread takes them,
// decoded on two threads at once: each gets the picture whole.
TEST(ReliabilityThreads, LargePngsInflateBesideTheirReading) {
    constexpr int kSide = 1100; // 4.8 MB of rows: more than are inflated whole
    std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4, 0xff);
    for (size_t i = 0; i < pixels.size(); i += 4)
        pixels[i] = uint8_t(i / 4 / kSide); // red follows the row
    const std::vector<uint8_t> png =
        gfx::PngEncoder::encode(*gfx::Image::create(kSide, kSide, std::move(pixels)));
    std::vector<std::thread> readers;
    std::vector<gfx::ImageRef> read(2);
    for (auto& image : read)
        readers.emplace_back([&png, &image] { image = gfx::ImageDecoder::decode(png, {kSide, kSide}); });
    for (auto& reader : readers)
        reader.join();
    for (const auto& image : read) {
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->pixelWidth(), kSide);
        EXPECT_EQ(image->pixelAt(0, kSide - 1)[0], uint8_t(kSide - 1));
        EXPECT_EQ(image->pixels(), read[0]->pixels());
    }
}

// Song after song, each with a cover of its own colour, some while the previous cover decodes and
// some with the main loop turning between them; the controller let go of while one decodes.
TEST(ReliabilityThreads, CoversDecodedOffMainReachTheModelOnMain) {
    struct Shown {
        std::string title;
        gfx::ImageRef artwork;
    };
    class Recording : public QVMediaViewController {
      public:
        explicit Recording(std::shared_ptr<std::vector<Shown>> shown) : shown_(std::move(shown)) {}
        void songUpdateWithName(const std::string& name, const std::string& artist, gfx::ImageRef artwork,
                                const ColorScheme& scheme) override {
            QVMediaViewController::songUpdateWithName(name, artist, artwork, scheme);
            EXPECT_EQ(std::this_thread::get_id(), mainThread_);
            shown_->push_back({name, artwork});
        }

      private:
        std::shared_ptr<std::vector<Shown>> shown_;
        std::thread::id mainThread_ = std::this_thread::get_id();
    };
    auto source = std::make_shared<mediatest::SettableSource>();
    MediaRemoteService::shared().setSource(source);
    std::vector<base::Data> covers;
    for (uint8_t red : {0, 80, 160, 240}) {
        std::vector<uint8_t> pixels(size_t(400) * 400 * 4, 0xff);
        for (size_t i = 0; i < pixels.size(); i += 4)
            pixels[i] = red;
        covers.emplace_back(gfx::PngEncoder::encode(*gfx::Image::create(400, 400, std::move(pixels))));
    }
    auto shown = std::make_shared<std::vector<Shown>>();
    auto controller = std::make_shared<Recording>(shown);
    ASSERT_TRUE(controller->init());
    constexpr int kSongs = 40;
    for (int i = 0; i < kSongs; ++i) {
        source->setRecord({{kMRMediaRemoteNowPlayingInfoTitle, "song " + std::to_string(i)},
                           {kMRMediaRemoteNowPlayingInfoArtworkData, covers[size_t(i) % covers.size()]}});
        if (i % 3 == 0)
            base::RunLoop::main().runUntilIdle();
    }
    controller.reset();
    turnMainUntil([] { return base::GlobalQueue::isIdle(); });
    ASSERT_FALSE(shown->empty());
    EXPECT_EQ(shown->back().title, "song " + std::to_string(kSongs - 1));
    ASSERT_NE(shown->back().artwork, nullptr);
    EXPECT_EQ(shown->back().artwork->pixelAt(0, 0)[0], 240);
    MediaRemoteService::shared().setSource(MediaRemoteService::shared().demoPlayer());
    base::RunLoop::main().runUntilIdle();
}

} // namespace
