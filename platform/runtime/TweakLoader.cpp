/*
 * Finds the tweak libraries meant for a process, opens them and runs the functions they register.
 * loadTweaks() gathers and sorts the candidates, checks each one's filter and calls loadLibrary().
 * During dlopen the library's static constructors reach collect(), which appends to the lists that
 * the thread-local pointer collecting names; loadLibrary() runs those lists once the open has
 * succeeded.
 */
#include "platform/runtime/TweakLoader.h"

#include "platform/base/DeviceRoot.h"
#include "platform/base/SystemLog.h"
#include "platform/runtime/TweakFilter.h"

#include <dlfcn.h>

#include <algorithm>
#include <system_error>
#include <utility>

namespace rt {

namespace {

struct Registrations {
    std::vector<std::function<void()>> classLoadHooks;
    std::vector<std::function<void()>> initializers;
};

// Set only while loadLibrary's dlopen runs on this thread; static constructors
// of the library being opened run on the same thread.
thread_local Registrations* collecting = nullptr;

} // namespace

void TweakLoader::collect(bool isClassLoadHook, std::function<void()> function) {
    // With no open in progress on this thread there is no list to join. An empty function is
    // dropped here because calling it later would throw.
    if (!collecting || !function)
        return;
    (isClassLoadHook ? collecting->classLoadHooks : collecting->initializers).push_back(std::move(function));
}

bool TweakLoader::loadLibrary(const std::filesystem::path& path) {
    Registrations registrations;
    // The previous pointer is kept because a static constructor may itself load a library. It is
    // put back before any function runs, so a registration made by a running function cannot grow
    // the lists being walked below.
    Registrations* outer = std::exchange(collecting, &registrations);
    // RTLD_NOW resolves all symbols here, so a missing function fails the open instead of a later
    // call.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    collecting = outer;
    if (!handle) {
        const char* error = dlerror();
        base::log("rt: tweak " + path.filename().string() + " did not load (" +
                  (error ? error : "unknown error") + "); skipped");
        return false;
    }
    // The library stays loaded for the life of the process, as on the phone.
    for (auto& hook : registrations.classLoadHooks)
        hook();
    for (auto& initializer : registrations.initializers)
        initializer();
    return true;
}

std::vector<std::filesystem::path> TweakLoader::loadTweaks(std::string_view bundleIdentifier) {
    std::vector<std::filesystem::path> loaded;
    auto folder = base::DeviceRoot::resolve(kTweakFolder);
    if (!folder)
        return loaded;
    std::error_code error;
    std::vector<std::filesystem::path> libraries;
    std::filesystem::directory_iterator it(*folder, error), end;
    if (error)
        return loaded; // no tweak folder: nothing installed
    for (; !error && it != end; it.increment(error))
        if (it->path().extension() == ".so")
            libraries.push_back(it->path());
    // Directory order is unspecified; sorting makes the load order repeatable.
    std::sort(libraries.begin(), libraries.end());

    for (auto& library : libraries) {
        // Works on a copy, since replace_extension changes the path in place: Foo.so gives
        // Foo.plist.
        auto filterPath = std::filesystem::path(library).replace_extension(".plist");
        auto filter = TweakFilter::read(filterPath);
        if (!filter) {
            base::log("rt: tweak " + library.filename().string() + " has no readable filter; skipped");
            continue;
        }
        if (!filter->matchesBundle(bundleIdentifier))
            continue;
        if (loadLibrary(library))
            loaded.push_back(library);
    }
    return loaded;
}

} // namespace rt
