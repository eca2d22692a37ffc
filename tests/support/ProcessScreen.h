#pragma once
// The main screen as a test process starts with it: the phone's profile.
// Every fixture that may change the profile, or needs the phone's, calls this.
#include "platform/ui/Screen.h"

namespace testsupport {

inline void resetMainScreen() {
    ui::Screen::main().setProfile(ui::DeviceProfile::Phone);
}

} // namespace testsupport
