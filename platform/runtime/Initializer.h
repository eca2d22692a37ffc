#pragma once
// A load initialiser of a tweak library (the C++ form of a constructor
// function). Declare one as a static object in the library:
//
//   static rt::Initializer installHooks([] { MSHookMessageEx(...); });
//
// The TweakLoader calls it after the library has loaded and after every
// rt::ClassLoadHook of that library. Ordering: see TweakLoader.h.
#include <functional>

namespace rt {

class Initializer {
  public:
    explicit Initializer(std::function<void()> initializer);
};

} // namespace rt
