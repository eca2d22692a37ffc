#pragma once
// Loads tweak libraries into the shell at start, as the hooking framework's
// loader does on the phone.
//
// Which: every "*.so" in the device root's /Library/MobileSubstrate/DynamicLibraries,
// in name order, whose filter property list beside it (same name, ".plist",
// e.g. { Filter = { Bundles = ("com.apple.springboard"); }; }) names the
// process's bundle identifier. A library without a filter, or whose filter
// does not parse, is skipped with one log line; one that fails to open (missing
// symbols, not a library) is logged and skipped, and loading goes on.
//
// Load order inside one library: a C++ library cannot run code "when a class
// is loaded", so it declares static registration objects (rt::ClassLoadHook,
// rt::Initializer). Their constructors run during dlopen and only record the
// function. When dlopen has returned, the loader runs first every class-load
// hook, then every initialiser, each kind in the order its objects were
// constructed: declaration order within one source file, and for objects in
// different source files the order the static linker gives (their order is
// not to be relied on; keep those whose order matters in one file).
// Registration objects constructed outside a loader's open (in a library
// linked into the program, or opened with plain dlopen) record nothing.
//
// Threading: loads on the calling thread (the shell's main thread); the
// functions run on it too, before the load call returns. A function may load
// another library; that one's functions run before the outer load goes on.
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

namespace rt {

class TweakLoader {
  public:
    static constexpr const char* kTweakFolder = "/Library/MobileSubstrate/DynamicLibraries";

    // Loads the tweaks for the process with `bundleIdentifier`; answers the
    // libraries that loaded, in load order.
    static std::vector<std::filesystem::path> loadTweaks(std::string_view bundleIdentifier);

    // Opens one library and runs its class-load hooks, then its initialisers.
    // False (one log line) when it does not open. A library already open is
    // not opened again, so its functions run once per process.
    static bool loadLibrary(const std::filesystem::path& path);

  private:
    friend class ClassLoadHook;
    friend class Initializer;
    static void collect(bool isClassLoadHook, std::function<void()> function);
};

} // namespace rt
