#pragma once
// Gives each MPRIS player the shell follows an app of its own: when the
// media-remote source is an MprisSource and names a player no installed app
// stands for, an SBApplication with the source's bundle id ("org.mpris.<app>"),
// named after the player's Identity, is installed and started in the
// background, so SBMediaController's nowPlayingApplication answers it and its
// scene can be hosted. A later Identity renames the app. Apps stay installed
// when their player leaves (the registry keeps apps for the life of the
// process); the source then names no app and nothing plays.
//
// Threading: main thread only. Watches the info-change notification from
// construction to destruction.
#include "platform/base/NotificationCenter.h"

#include <memory>

class SBApplicationController;
class SpringBoard;

class SBMprisAppInstaller {
  public:
    // Both are held weakly; also looks at the current source once.
    SBMprisAppInstaller(std::weak_ptr<SBApplicationController> apps, std::weak_ptr<SpringBoard> springBoard);
    ~SBMprisAppInstaller();
    SBMprisAppInstaller(const SBMprisAppInstaller&) = delete;
    SBMprisAppInstaller& operator=(const SBMprisAppInstaller&) = delete;

    // Installs or renames the app for the followed player, if there is one.
    void update();

  private:
    std::weak_ptr<SBApplicationController> apps_;
    std::weak_ptr<SpringBoard> springBoard_;
    base::NotificationCenter::Token observer_ = 0;
};
