#pragma once
// The Music app's screen: the demo player's song with its artwork, title,
// artist and progress, as the player has it at each refresh. A new cover is
// decoded on the global queue, and the song it belongs to is shown with it in
// one step once it is decoded; a newer song supersedes a decode in flight, one
// with the very same cover waits for it.
#include "platform/base/SystemLog.h"
#include "platform/base/Value.h"
#include "platform/graphics/Image.h"
#include "platform/springboard/SBAppScreen.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
    // `artwork` (encoded bytes) may be null; it is decoded only when it changed,
    // and the song shows once it is.
    void showSong(const std::string& title, const std::string& artist, double elapsed, double duration,
                  const base::Data* artwork);
    void showNothing();

  private:
    struct Song {
        std::string title, artist;
        double elapsed = 0, duration = 0;
    };
    // A song waiting for its cover to decode.
    struct PendingSong {
        Song song;
        base::Data::Identity artwork;
        uint64_t change = 0;
    };
    void show(const Song& song);
    void coverDecoded(uint64_t change, gfx::ImageRef image,
                      const std::vector<base::SystemLog::HeldLines::Line>& log);

    std::weak_ptr<DemoPlayer> player_;
    std::shared_ptr<ui::ImageView> artwork_;
    std::shared_ptr<ui::Label> title_;
    std::shared_ptr<ui::Label> artist_;
    std::shared_ptr<ui::Label> time_;
    std::shared_ptr<ui::ProgressView> progress_;
    // The artwork bytes last decoded, so a refresh decodes only a new cover; named, not kept,
    // so the previous cover's bytes go when the player lets go of them.
    std::optional<base::Data::Identity> shownArtwork_;
    std::optional<PendingSong> pending_;
    // Counts songs shown; read by the decoding thread, which skips a superseded cover.
    std::atomic<uint64_t> lastChange_ = 0;
};
