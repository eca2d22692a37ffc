// Built as a tweak library for the loader tests. The class-load hook is
// declared between the two initialisers on purpose: it must still run first.
#include "platform/base/SystemLog.h"
#include "platform/runtime/ClassLoadHook.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/runtime/Initializer.h"
#include "platform/runtime/MethodHook.h"

#include <string>
#include <vector>

namespace {

void (*previousLayout)(std::vector<std::string>&) = nullptr;

void tweakLayout(std::vector<std::string>& calls) {
    previousLayout(calls);
    calls.push_back("tweak");
}

rt::Initializer first([] { base::log("probe: initializer 1"); });

rt::ClassLoadHook classLoad([] { base::log("probe: class-load hook"); });

rt::Initializer second([] {
    base::log("probe: initializer 2");
    MSHookMessageEx(rt::ClassRegistry::shared().lookUp("ProbeShell"), "layout", &tweakLayout,
                    &previousLayout);
});

} // namespace
