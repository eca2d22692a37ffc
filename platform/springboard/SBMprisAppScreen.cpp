/*
 * Shows one MPRIS player's song in the Music screen's layout, with the player's identity above it.
 * The base class gets an empty player, and refresh here replaces its song lookup but still draws
 * through showSong and showNothing. Each refresh first checks that the followed player is this
 * screen's own.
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
    // Must come first: it makes the root view that the label is added to. The label ends at y =
    // 48, above the artwork at 60.
    SBMusicAppScreen::loadView();
    double w = ui::Screen::main().bounds().size.width;
    identityLabel_ = std::make_shared<ui::Label>(gfx::Rect{20, 24, w - 40, 24});
    identityLabel_->setFont(gfx::Font::system(17));
    identityLabel_->setTextColor(gfx::Color::grey(0.3));
    identityLabel_->setTextAlignment(ui::TextAlignment::Center);
    view()->addSubview(identityLabel_);
}

void SBMprisAppScreen::refresh() {
    // Makes sure the view is loaded, since identityLabel_ is null until loadView has run.
    view();
    MediaRemoteService& service = MediaRemoteService::shared();
    auto source = std::dynamic_pointer_cast<MprisSource>(service.source());
    // A source that names no app gives an empty optional, which never equals the id.
    bool followed = source && source->nowPlayingApplication() == bundleIdentifier_;
    if (followed)
        identity_ = source->nowPlayingIdentity().value_or(identity_);
    identityLabel_->setText(identity_);
    if (!followed)
        return showNothing();

    base::Dictionary info = service.nowPlayingInfo();
    auto field = [&info](const char* key) -> const base::Value* {
        auto it = info.find(key);
        return it == info.end() ? nullptr : &it->second;
    };
    auto text = [&field](const char* key) {
        const base::Value* v = field(key);
        return v && v->asString() ? *v->asString() : std::string();
    };
    // A field that is missing or not a number reads as 0, which for the duration means unknown.
    auto number = [&field](const char* key) {
        const base::Value* v = field(key);
        return v && v->asNumber() ? *v->asNumber() : 0.0;
    };
    double duration = number(kMRMediaRemoteNowPlayingInfoDuration);
    // The record's position is as of its time stamp; a playing song has moved on since.
    double elapsed = number(kMRMediaRemoteNowPlayingInfoElapsedTime);
    const base::Value* stamp = field(kMRMediaRemoteNowPlayingInfoTimestamp);
    // With position 40 stamped at 1000 and the clock at 1012, a playing song shows 52. A paused
    // song stays at 40, and a stamp ahead of the clock adds nothing.
    if (stamp && stamp->asDate() && service.isPlaying())
        elapsed += std::max(0.0, base::RunLoop::main().clock().absoluteTime() - stamp->asDate()->seconds);
    // Keeps the estimate from running past the end: 52 in a song of 50 shows 50. An unknown
    // duration sets no limit.
    if (duration > 0)
        elapsed = std::min(elapsed, duration);
    // Points into info, so info has to live until showSong returns.
    const base::Value* artwork = field(kMRMediaRemoteNowPlayingInfoArtworkData);
    showSong(text(kMRMediaRemoteNowPlayingInfoTitle), text(kMRMediaRemoteNowPlayingInfoArtist), elapsed,
             duration, artwork ? artwork->asData() : nullptr);
}
