/*
 * Decides what a press on an app does: raise the followed MPRIS player or start a program. The
 * first path runs at once on the calling thread and remembers the app it last complained about.
 * The second hands the id to the global queue, where DesktopEntry finds the program and launches
 * it.
 */
#include "platform/desktop/AppOpener.h"

#include "platform/base/RunLoop.h"
#include "platform/base/SystemLog.h"
#include "platform/desktop/DesktopEntry.h"
#include "platform/mediaremote/MediaRemoteService.h"
#include "platform/mediaremote/MprisSource.h"
#include "platform/springboard/SBApplication.h"

namespace desktop {

void AppOpener::open(const std::shared_ptr<SBApplication>& app) {
    if (!app)
        return;
    const std::string id = app->bundleIdentifier();
    auto source = std::dynamic_pointer_cast<MprisSource>(MediaRemoteService::shared().source());
    if (source && source->nowPlayingApplication() == id) {
        if (source->canRaise())
            source->raise();
        else if (saidCannotRaise_ != id)
            base::log("desktop: " + app->displayName() +
                      " cannot bring its window to the front (it does not offer that over MPRIS)");
        // Presses on followed players A, A, B, A, none able to raise, log A, B and A again.
        saidCannotRaise_ = source->canRaise() ? "" : id;
        return;
    }
    // Captures only a copy of the id, so the task depends on neither this object nor the app.
    base::GlobalQueue::async([id] {
        auto entry = id == kPhoneMusicApp ? DesktopEntry::defaultFor(kAudioType) : DesktopEntry::find(id);
        if (!entry) {
            base::log(
                id == kPhoneMusicApp
                    ? std::string("desktop: your default audio player is not set (no desktop entry opens ") +
                          kAudioType +
                          "); set one in the desktop's settings, or choose the default app "
                          "with settings-sim --desktop"
                    : "desktop: no desktop entry " + id +
                          ".desktop for the default app; choose another with settings-sim --desktop");
            return;
        }
        entry->launch();
    });
}

} // namespace desktop
