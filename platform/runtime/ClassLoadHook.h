#pragma once
// A class-load hook of a tweak library: the C++ form of a class's load-time
// method. Declare one as a static object in the library:
//
//   static rt::ClassLoadHook listenerLoad([] { /* register with the dispatcher */ });
//
// Its constructor runs while the TweakLoader opens the library and only records
// the function; the loader calls it after the library has loaded, before any of
// the library's rt::Initializer functions. Ordering and the rule for objects
// made outside a loader's open are described in TweakLoader.h.
#include <functional>

namespace rt {

class ClassLoadHook {
  public:
    explicit ClassLoadHook(std::function<void()> hook);
};

} // namespace rt
