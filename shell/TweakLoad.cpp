// What runs while the shell loads the tweak. The three registration objects
// stay in this one file: the loader runs class-load hooks before initialisers,
// and initialisers in declaration order, so the listener registers first, then
// the hooks go in, then the settings bundle is opened.
#include "platform/base/Bundle.h"
#include "platform/runtime/ClassLoadHook.h"
#include "platform/runtime/Initializer.h"
#include "shell/ProcessState.h"
#include "shell/TLLAListener.h"
#include "shell/TLShellHooks.h"

namespace {

constexpr const char* kPrefsBundlePath = "/Library/PreferenceBundles/Tunelet12Prefs.bundle";

rt::ClassLoadHook listenerLoad(&TLLAListener::load);
rt::Initializer hookInstallation(&TLShellHooks::install);
rt::Initializer settingsBundle([] { prefsBundle = base::Bundle::withPath(kPrefsBundlePath); });

} // namespace
