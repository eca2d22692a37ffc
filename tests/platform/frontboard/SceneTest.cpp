/*
 * These tests drive the app scenes of one booted shell: launching an app creates its scene,
 * settings changes pass through the scene's client, and a host manager lends the app's screen to
 * other views. The shell, the scene manager and the main run loop are shared by all tests in the
 * process, so apps started in one test may still be running in the next. Time comes from a virtual
 * clock, and running the loop is what moves it and delivers queued callbacks.
 */
#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/frontboard/FBSSceneSettingsDiff.h"
#include "platform/frontboard/FBSSystemService.h"
#include "platform/frontboard/FBScene.h"
#include "platform/frontboard/FBSceneClient.h"
#include "platform/frontboard/FBSceneClientProvider.h"
#include "platform/frontboard/FBSceneHostManager.h"
#include "platform/frontboard/FBSceneManager.h"
#include "platform/render/Renderer.h"
#include "platform/springboard/SBApplicationController.h"
#include "platform/springboard/Shell.h"
#include "platform/springboard/SpringBoard.h"

#include <gtest/gtest.h>

using springboard::Shell;

namespace {

class FrontboardEnvironment : public testing::Environment {
  public:
    void SetUp() override {
        // The virtual clock goes in before the boot, so that whatever the boot schedules is timed
        // by it and not by real time.
        base::RunLoop::main().setClock(std::make_shared<base::VirtualClock>());
        Shell::shared().boot({.loadTweaks = false});
        base::RunLoop::main().runUntilIdle();
    }
};
// Registering during static initialization gets the shell booted before the first test. The test
// framework takes ownership of the environment and deletes it, so nothing here may.
[[maybe_unused]] testing::Environment* const kEnvironment =
    testing::AddGlobalTestEnvironment(new FrontboardEnvironment);

std::shared_ptr<SBApplication> app(const char* bundle) {
    return Shell::shared().applicationController()->applicationWithBundleIdentifier(bundle);
}

// The app manager's way of moving a scene between background and foreground.
void setBackgrounded(const std::shared_ptr<SBApplication>& application, bool backgrounded) {
    // An app that is not running has no scene, and the call then does nothing. Otherwise the
    // change is sent to the client inside a transaction and must take effect only when that ends.
    // The check in the middle expects the opposite state, so callers must really switch: asking to
    // background an app that is already in the background fails it.
    auto scene = FBSceneManager::sharedInstance().sceneWithIdentifier(application->bundleIdentifier());
    if (!scene)
        return;
    scene->mutableSettings()->setBackgrounded(backgrounded);
    auto provider = scene->clientProvider();
    auto client = scene->client();
    auto settings = scene->settings();
    auto copy = settings->mutableCopy();
    copy->setBackgrounded(backgrounded);
    auto diff = FBSSceneSettingsDiff::diffFromSettings(settings, copy);
    provider->beginTransaction();
    client->hostDidUpdateSettings(scene, copy, diff, nullptr, {});
    EXPECT_EQ(application->isBackgrounded(), !backgrounded) << "applied before the transaction ended";
    provider->endTransaction();
}

// Opaque pixels in a view's picture.
size_t paintedPixels(const ui::View& view) {
    gfx::ImageRef image = render::Renderer::renderView(view, 1);
    if (!image)
        return 0;
    size_t painted = 0;
    const auto& rgba = image->pixels();
    // Each pixel is four bytes with alpha last, so the loop starts at index 3 and steps by 4. Any
    // alpha above zero counts, including partly transparent pixels.
    for (size_t i = 3; i < rgba.size(); i += 4)
        painted += rgba[i] != 0;
    return painted;
}

class FrontboardTest : public testing::Test {
  protected:
    // Going home gives each test the same starting screen but does not reset the apps; the tests
    // therefore each use an app of their own.
    void SetUp() override { Shell::shared().pressHome(); }
};

TEST_F(FrontboardTest, ScenesExistForRunningAppsOnlyAndStayTheSame) {
    auto& manager = FBSceneManager::sharedInstance();
    auto photos = app("com.apple.mobileslideshow");
    // This holds only as long as no earlier test has launched this app.
    EXPECT_FALSE(manager.sceneWithIdentifier("com.apple.mobileslideshow"));
    EXPECT_FALSE(photos->mainScene());
    EXPECT_FALSE(manager.sceneWithIdentifier("com.example.none"));

    Shell::shared().launch("com.apple.mobileslideshow");
    auto scene = manager.sceneWithIdentifier("com.apple.mobileslideshow");
    ASSERT_TRUE(scene);
    EXPECT_EQ(scene, photos->mainScene());
    EXPECT_EQ(scene->hostManager(), scene->hostManager());
    EXPECT_FALSE(scene->settings()->isBackgrounded());
    Shell::shared().rotate(4);
    EXPECT_EQ(scene->currentInterfaceOrientation(), 4);
    // The orientation belongs to the shared shell, so it is turned back for the tests that follow.
    Shell::shared().rotate(1);
}

TEST_F(FrontboardTest, ABackgroundedSceneStopsUpdatingUntilItComesBack) {
    Shell::shared().launch("com.apple.mobilecal");
    auto calendar = app("com.apple.mobilecal");
    auto& loop = base::RunLoop::main();

    setBackgrounded(calendar, true);
    EXPECT_TRUE(calendar->isBackgrounded());
    EXPECT_TRUE(calendar->mainScene()->settings()->isBackgrounded());
    uint64_t frozen = calendar->screenUpdates();
    loop.runFor(3);
    EXPECT_EQ(calendar->screenUpdates(), frozen);

    setBackgrounded(calendar, false);
    loop.runFor(2.5);
    // Three updates in 2.5 virtual seconds are only the new ones: those missed during the three
    // seconds in the background are not made up for.
    EXPECT_EQ(calendar->screenUpdates(), frozen + 3);
}

TEST(FrontboardDiff, ComparesTheBackgroundFlag) {
    auto on = std::make_shared<FBSSceneSettings>(true);
    auto off = std::make_shared<FBSSceneSettings>(false);
    EXPECT_TRUE(FBSSceneSettingsDiff::diffFromSettings(on, off)->backgroundedChanged());
    EXPECT_TRUE(FBSSceneSettingsDiff::diffFromSettings(off, on->mutableCopy())->backgroundedChanged());
    EXPECT_TRUE(FBSSceneSettingsDiff::diffFromSettings(off, off)->isEmpty());
    // Without old settings there is nothing to compare, and the result is an empty diff instead of
    // a null pointer.
    EXPECT_TRUE(FBSSceneSettingsDiff::diffFromSettings(nullptr, off)->isEmpty());
}

TEST_F(FrontboardTest, HostingShowsTheAppsScreenOnlyWhileOn) {
    Shell::shared().launch("com.apple.Maps");
    Shell::shared().pressHome();
    auto host = app("com.apple.Maps")->mainScene()->hostManager();
    auto view = host->hostViewForRequester("com.vantor.tunelet", true);
    ASSERT_TRUE(view);
    // Views are kept per requester: asking again gives the same view, another name gets its own.
    // The flag decides whether hosting starts, so the second requester has a view but is not
    // hosting.
    EXPECT_EQ(view, host->hostViewForRequester("com.vantor.tunelet", true));
    EXPECT_NE(view, host->hostViewForRequester("someone.else", false));
    EXPECT_FALSE(host->isHostingForRequester("someone.else"));
    EXPECT_GT(paintedPixels(*view->hostContainerView()), 1000u);

    host->disableHostingForRequester("com.vantor.tunelet");
    EXPECT_FALSE(host->isHostingForRequester("com.vantor.tunelet"));
    // The view obtained earlier is still held and valid after hosting stops; it just no longer
    // draws the app.
    EXPECT_EQ(paintedPixels(*view->hostContainerView()), 0u);
    // A requester that was never seen must be accepted quietly.
    host->disableHostingForRequester("never.asked");
}

TEST_F(FrontboardTest, SystemServiceOpensSuspendedOrToTheFront) {
    auto& service = FBSSystemService::sharedService();
    std::vector<std::optional<std::string>> results;
    // The callback writes to a local vector by reference, so the loop has to run before the test
    // ends. An empty optional means success.
    auto record = [&](std::optional<std::string> error) { results.push_back(std::move(error)); };

    service.openApplication("com.apple.weather",
                            {{FBSOpenApplicationOptionKeyActivateSuspended, base::Value(1)}}, record);
    EXPECT_TRUE(app("com.apple.weather")->isRunning());
    EXPECT_TRUE(app("com.apple.weather")->isBackgrounded());
    EXPECT_TRUE(Shell::shared().state().atHomescreen);

    service.openApplication("com.apple.weather", {}, record);
    EXPECT_EQ(Shell::shared().state().frontApp, "com.apple.weather");
    service.openApplication("com.example.none", {}, record);
    // The apps have already changed state by now, but the results are delivered only through the
    // run loop, never from inside the call.
    EXPECT_TRUE(results.empty());
    base::RunLoop::main().runUntilIdle();
    ASSERT_EQ(results.size(), 3u);
    EXPECT_FALSE(results[0]);
    EXPECT_FALSE(results[1]);
    EXPECT_TRUE(results[2]);
}

} // namespace

// fontconfig keeps its caches for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer looks this function up by its exact C name and ignores leaks whose call stack
    // matches the pattern. Without the sanitizer nothing calls it.
    return "leak:libfontconfig.so\n";
}
