/*
 * Extends the music app's screen with a line naming the player, and fills it from the media-remote
 * service. Each refresh first checks whether the current source still follows this screen's
 * player. If so, it shows that player's song with a position carried forward to now; if not, it
 * keeps the last known name and shows no song.
 */
#include "platform/springboard/SBMprisAppScreen.h"

#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/mediaremote/MediaRemoteService.h"
#include "platform/mediaremote/MprisSource.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

#include <algorithm>

SBMprisAppScreen::SBMprisAppScreen(std::string bundleIdentifier, std::string identity)
    : SBMusicAppScreen({}), bundleIdentifier_(std::move(bundleIdentifier)), identity_(std::move(identity)) {}

void SBMprisAppScreen::loadView() {
    // Runs first because the label is added to the view it sets up.
    SBMusicAppScreen::loadView();
    double w = ui::Screen::main().bounds().size.width;
    identityLabel_ = std::make_shared<ui::Label>(gfx::Rect{20, 24, w - 40, 24});
    identityLabel_->setFont(gfx::Font::system(17));
    identityLabel_->setTextColor(gfx::Color::grey(0.3));
    identityLabel_->setTextAlignment(ui::TextAlignment::Center);
    view()->addSubview(identityLabel_);
}

void SBMprisAppScreen::refresh() {
    // Called for its side effect: the view must be loaded before identityLabel_ is used below.
    view();
    MediaRemoteService& service = MediaRemoteService::shared();
    auto source = std::dynamic_pointer_cast<MprisSource>(service.source());
    bool followed = source && source->nowPlayingApplication() == bundleIdentifier_;
    if (followed)
        identity_ = source->nowPlayingIdentity().value_or(identity_);
    identityLabel_->setText(identity_);
    if (!followed)
        return showNothing();

    base::Dictionary info = service.nowPlayingInfo();
    auto number = [&info](const char* key) { return base::lookup<double>(info, key).value_or(0); };
    double duration = number(kMRMediaRemoteNowPlayingInfoDuration);
    // The record's position is as of its time stamp; a playing song has moved on since.
    double elapsed = number(kMRMediaRemoteNowPlayingInfoElapsedTime);
    auto stamp = base::lookup<base::Date>(info, kMRMediaRemoteNowPlayingInfoTimestamp);
    // A position of 60 stamped at 1000 reads 72 when the clock says 1012. A stamp ahead of the
    // clock adds nothing, and a paused song stays at its recorded position.
    if (stamp && service.isPlaying())
        elapsed += std::max(0.0, base::RunLoop::main().clock().absoluteTime() - stamp->seconds);
    // A missing duration reads as 0, and capping to that would pin the position at the start.
    if (duration > 0)
        elapsed = std::min(elapsed, duration);
    auto artwork = base::lookup<base::Data>(info, kMRMediaRemoteNowPlayingInfoArtworkData);
    // The artwork pointer refers to a local copy that ends with this call.
    showSong(base::lookup<std::string>(info, kMRMediaRemoteNowPlayingInfoTitle).value_or(""),
             base::lookup<std::string>(info, kMRMediaRemoteNowPlayingInfoArtist).value_or(""), elapsed,
             duration, artwork ? &*artwork : nullptr);
}
