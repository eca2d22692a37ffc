#pragma once
// The screen of the app that stands for one MPRIS player: the player's
// identity above the Music app's song layout (artwork, progress, title,
// artist). The song is the media-remote record while the MPRIS source follows
// this player; otherwise the screen shows "Not Playing" under the last
// identity it knew.
#include "platform/springboard/SBMusicAppScreen.h"

#include <string>

class SBMprisAppScreen : public SBMusicAppScreen {
  public:
    // `bundleIdentifier` is the player's "org.mpris.<app>".
    SBMprisAppScreen(std::string bundleIdentifier, std::string identity);
    void loadView() override;
    void refresh() override;

    const std::string& identity() const { return identity_; }

  private:
    std::string bundleIdentifier_;
    std::string identity_;
    std::shared_ptr<ui::Label> identityLabel_;
};
