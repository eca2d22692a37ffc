/*
 * Keeps an installed app for the MPRIS player being followed. The constructor and later
 * info-change notifications run update, which looks the player's bundle id up among the installed
 * apps. A known app is renamed if its identity differs; an unknown one is created with its own
 * screen, installed and started suspended. Running it again with nothing new changes nothing.
 */
#include "platform/springboard/SBMprisAppInstaller.h"

#include "platform/base/SystemLog.h"
#include "platform/mediaremote/MediaRemote.h"
#include "platform/mediaremote/MediaRemoteService.h"
#include "platform/mediaremote/MprisSource.h"
#include "platform/springboard/SBApplicationController.h"
#include "platform/springboard/SBMprisAppScreen.h"
#include "platform/springboard/SpringBoard.h"

namespace {
const gfx::Color kIconColor = gfx::Color::rgba(0.36, 0.38, 0.44);
}

SBMprisAppInstaller::SBMprisAppInstaller(std::weak_ptr<SBApplicationController> apps,
                                         std::weak_ptr<SpringBoard> springBoard)
    : apps_(std::move(apps)), springBoard_(std::move(springBoard)) {
    // A new player, and a later Identity, both come as an info change.
    observer_ = base::NotificationCenter::defaultCenter().addObserver(
        kMRMediaRemoteNowPlayingInfoDidChangeNotification, [this](const base::Notification&) { update(); });
    // Covers a player that was already followed before the observer was added.
    update();
}

SBMprisAppInstaller::~SBMprisAppInstaller() {
    // The observer's handler captures this, so it must not outlive the object.
    base::NotificationCenter::defaultCenter().removeObserver(observer_);
}

void SBMprisAppInstaller::update() {
    // The cast gives null for any other kind of source, and then there is nothing to install.
    auto source = std::dynamic_pointer_cast<MprisSource>(MediaRemoteService::shared().source());
    auto apps = apps_.lock();
    if (!source || !apps)
        return;
    std::optional<std::string> bundle = source->nowPlayingApplication();
    std::optional<std::string> identity = source->nowPlayingIdentity();
    // A player that has a bundle id but no identity yet waits for a later update.
    if (!bundle || !identity)
        return;
    if (auto app = apps->applicationWithBundleIdentifier(*bundle)) {
        if (app->displayName() != *identity)
            app->setDisplayName(*identity);
        return;
    }
    auto app = std::make_shared<SBApplication>(*bundle, *identity, kIconColor,
                                               std::make_shared<SBMprisAppScreen>(*bundle, *identity));
    apps->install(app);
    NSLog("SBMprisAppInstaller: installed " + *bundle + " (" + *identity + ")");
    // Comes after the install, so the app can be found by its bundle id when it starts. Without a
    // shell it stays installed but is not launched.
    if (auto springBoard = springBoard_.lock())
        springBoard->launchSuspended(app);
}
