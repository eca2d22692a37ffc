#pragma once
// The media-remote service's source as a test process starts with it: the
// built-in demo player. Every fixture that gives the service a source of its
// own puts this one back.
#include "platform/mediaremote/MediaRemoteService.h"

namespace testsupport {

inline void restoreDemoPlayer() {
    MediaRemoteService::shared().setSource(MediaRemoteService::shared().demoPlayer());
}

} // namespace testsupport
