#pragma once
// The now-playing model the player controller derives from. It knows nothing
// of the player's views: it tells a subclass about now-playing changes through
// the two announcement operations, which do nothing here, and sends the three
// transport commands. Main thread only.
#include "media/ArtworkCache.h"
#include "platform/base/Data.h"
#include "platform/base/SystemLog.h"
#include "platform/base/Value.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ViewController.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace base {
class Timer;
}
class QVVolumeSlider;
class SBApplication;

class QVMediaViewController : public ui::ViewController {
  public:
    QVMediaViewController() = default;
    ~QVMediaViewController() override;

    // The base initialiser, run once right after construction (the object must
    // already be held by a std::shared_ptr). False means the object is unusable
    // and its maker gives nothing. Subclasses run this first.
    virtual bool init();

    // The root view is a new TLBaseView, so the page view lets touches through
    // except where the player is.
    void loadView() override;

    // Asked at the moment they are needed, so a subclass's versions are used.
    virtual std::string defaultSongName() const;
    virtual std::string defaultAlbumName() const;
    // No image here; the player answers its built-in artwork.
    virtual std::shared_ptr<const gfx::Image> defaultAlbumImage() const;

    // ---- Now-playing model ----
    // Each of these only starts a request to the media-remote service; its
    // answer runs on a later main-queue turn and holds the object until then.

    // The song and its position (init; the player's rebuild).
    void reload();
    // Fetches the record and announces it through songUpdateWithName, with
    // defaults for what is missing, then its position through updateSongLength;
    // sets nowPlayingApp.
    void songChanged();
    // Fetches the playing state; replaces the timer, which exists (firing each
    // second) exactly while the last answer was yes.
    void isPlayingChanged();
    // Fetches the record and announces the position through updateSongLength.
    void calulateElapsedTime();

    // The artwork for display, decoded from its bytes no larger than the
    // artwork view needs at the screen's scale; the colour sample is drawn
    // from the same image. None for bytes that do not decode.
    static std::shared_ptr<const gfx::Image> artworkFromData(std::span<const uint8_t> bytes);

    // ---- end of the now-playing model ----

    // ---- Transport commands (return at once, the result is not read) ----
    void next();
    void previous();
    void playOrPause();

    std::shared_ptr<QVVolumeSlider> volumeSlider() const { return volumeSlider_; }
    void setVolumeSlider(std::shared_ptr<QVVolumeSlider> slider) { volumeSlider_ = std::move(slider); }
    // The application that plays now, or the default one; may be none.
    std::shared_ptr<SBApplication> nowPlayingApp() const { return nowPlayingApp_; }
    void setNowPlayingApp(std::shared_ptr<SBApplication> app) { nowPlayingApp_ = std::move(app); }
    // Bundle identifier of the application that stands in while none plays.
    const std::string& defaultApp() const { return defaultApp_; }
    void setDefaultApp(std::string bundleID) { defaultApp_ = std::move(bundleID); }

    // ---- Artwork colour scheme (stateless; any thread, called on main) ----

    // Two to eight colours, the sample's most frequent first; each later one differs by more
    // than 150 in some 8-bit channel from every colour before it. When nothing differs that
    // much, black or white (whichever contrasts with the first) comes second.
    using ColorScheme = std::vector<gfx::Color>;

    // The image is reduced to a 32 × 32 premultiplied sample and its colours counted. An
    // absent image samples as transparent black.
    static ColorScheme mainColoursInImage(const gfx::Image* image);

    // One channel of a sample colour as its byte: component × 255, narrowed to single
    // precision and truncated (clamped to 0…255, NaN as 0).
    static uint8_t redRGBComponentFromColor(const gfx::Color& color);
    static uint8_t greenRGBComponentFromColor(const gfx::Color& color);
    static uint8_t blueRGBComponentFromColor(const gfx::Color& color);

    // ---- end of the colour scheme ----

    // ---- Announcements to a subclass (both do nothing here; overrides call them first) ----
    virtual void songUpdateWithName(const std::string& name, const std::string& artist,
                                    std::shared_ptr<const gfx::Image> artwork,
                                    const ColorScheme& colorScheme);
    virtual void updateSongLength(const std::string& length, const std::string& elapsedTime,
                                  double elapsedPercentage);

  protected:
    // Repeats the position step while something plays; none otherwise.
    std::shared_ptr<base::Timer> timer_;

  private:
    // A song answer waiting for its cover to decode.
    struct PendingSong {
        std::string title, artist;
        base::Dictionary record;
        base::Data bytes;
        double scale = 0;
        uint64_t change = 0;
    };
    // What the decoding thread found: the cover kept already, or its new picture (none when
    // the bytes do not decode) and colours, with the lines it logged.
    struct CoverReady {
        ArtworkCache::Cover cover;
        bool decoded = false;
        gfx::ImageRef image;
        ColorScheme scheme;
        std::vector<base::SystemLog::HeldLines::Line> log;
    };

    std::shared_ptr<QVMediaViewController> self();
    static gfx::ImageRef decodeArtwork(std::span<const uint8_t> bytes, double scale);
    // The song answer: announced at once without a cover, else once it is decoded.
    void takeSong(const base::Dictionary& record);
    void coverReady(uint64_t change, const CoverReady& ready);
    // Texts, colours and artwork in one step, then the song's position.
    void announceSong(const PendingSong& song, gfx::ImageRef artwork, std::optional<ColorScheme> scheme);
    // The position step on a record already fetched.
    void showPosition(const base::Dictionary& record);

    ArtworkCache artworkCache_;
    std::optional<PendingSong> pending_;
    // Counts song answers; read by the decoding thread, which skips work for a superseded one.
    std::atomic<uint64_t> lastChange_ = 0;

    // Declared so that they are released defaultApp first, the timer last; the
    // timer is not stopped (it holds the object, so that never happens while one runs).
    std::shared_ptr<QVVolumeSlider> volumeSlider_;
    std::shared_ptr<SBApplication> nowPlayingApp_;
    std::string defaultApp_;
};
