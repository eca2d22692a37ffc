/*
 * Raises the app when the followed MPRIS player already is it, and otherwise looks up a desktop
 * entry and launches it on the global queue, where failures end in the log.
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
        else
            base::log("desktop: " + app->displayName() + " cannot bring its window to the front");
        // Returns even when the window cannot be raised, so a running player is not started a
        // second time.
        return;
    }
    // Captures only the id, by value, as the block may run after `app` is gone.
    base::GlobalQueue::async([id] {
        auto entry = id == kPhoneMusicApp ? DesktopEntry::defaultFor(kAudioType) : DesktopEntry::find(id);
        if (!entry) {
            base::log("desktop: no desktop entry for " + id +
                      (id == kPhoneMusicApp ? std::string(" (no default audio player is set)") : "") +
                      "; set the default app in the settings");
            return;
        }
        entry->launch();
    });
}

} // namespace desktop
