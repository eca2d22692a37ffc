#pragma once
// The Music app's screen: the demo player's song with its artwork, title,
// artist and progress, as the player has it at each refresh.
#include "platform/base/Value.h"
#include "platform/springboard/SBAppScreen.h"

#include <memory>
#include <optional>
#include <string>

class DemoPlayer;
namespace ui {
class ImageView;
class Label;
class ProgressView;
} // namespace ui

class SBMusicAppScreen : public SBAppScreen {
  public:
    // `player` is held weakly; without one the screen shows "Not Playing".
    explicit SBMusicAppScreen(std::weak_ptr<DemoPlayer> player);
    void loadView() override;
    void refresh() override;

  protected:
    // What refresh() shows, for screens that take the song from elsewhere.
    // `artwork` (encoded bytes) may be null; it is decoded only when it changed.
    void showSong(const std::string& title, const std::string& artist, double elapsed, double duration,
                  const base::Data* artwork);
    void showNothing();

  private:
    std::weak_ptr<DemoPlayer> player_;
    std::shared_ptr<ui::ImageView> artwork_;
    std::shared_ptr<ui::Label> title_;
    std::shared_ptr<ui::Label> artist_;
    std::shared_ptr<ui::Label> time_;
    std::shared_ptr<ui::ProgressView> progress_;
    // The artwork bytes last decoded, so a refresh decodes only a new cover; named, not kept,
    // so the previous cover's bytes go when the player lets go of them.
    std::optional<base::Data::Identity> shownArtwork_;
};
