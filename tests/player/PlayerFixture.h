#pragma once
// A fresh device root, a virtual clock and a quiet log per test, with the
// tweak's process-wide state back at its load-time values afterwards.
#include "common/TLBaseView.h"
#include "platform/base/Clock.h"
#include "platform/base/DeviceRoot.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SystemLog.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "player/PIWindow.h"
#include "player/PlayerState.h"
#include "player/TLViewController.h"
#include "shell/ProcessState.h"
#include "support/ProcessClock.h"
#include "support/ProcessScreen.h"
#include "support/TemporaryDeviceRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

class PlayerFixture : public ::testing::Test {
  protected:
    std::optional<testsupport::TemporaryDeviceRoot> device;
    std::filesystem::path root;
    // Stands in for the shell's icon scroll view: one page below the status bar.
    std::shared_ptr<ui::View> homeScreen;

    void SetUp() override {
        device.emplace("tl-player");
        root = device->path();
        base::RunLoop::main().setClock(std::make_shared<base::VirtualClock>());
        homeScreen = std::make_shared<ui::View>(gfx::Rect{0, 20, 375, 647});
    }

    void TearDown() override {
        base::RunLoop::main().runUntilIdle();
        resetProcessState();
        testsupport::resetMainScreen();
        testsupport::restoreRealClock();
        device.reset();
    }

    // Stores the settings the way the settings pane does.
    static void storeSettings(const base::Dictionary& settings) {
        auto store = base::UserDefaults::initWithSuiteName(TLViewController::kDomain);
        for (const auto& [key, value] : settings)
            store->setObject(key, value);
        ASSERT_TRUE(store->synchronize());
    }

    std::shared_ptr<TLViewController> makeController(const base::Dictionary& settings = {}) {
        storeSettings(settings);
        auto controller = TLViewController::initWithHomeScreenView(homeScreen);
        tuneletViewController = controller;
        return controller;
    }

    // A player-sized view in the container, where the player's views go.
    static std::shared_ptr<ui::View> addPlayerView(gfx::Rect frame = {100, 200, 175, 175}) {
        auto player = std::make_shared<ui::View>(frame);
        containerView->addSubview(player);
        return player;
    }

    static size_t logLines(const std::string& line) {
        size_t n = 0;
        for (const auto& l : base::SystemLog::shared().lines())
            n += l == line;
        return n;
    }
};
