/*
 * Hands the hook straight to TweakLoader::collect() and keeps nothing itself.
 */
#include "platform/runtime/ClassLoadHook.h"

#include "platform/runtime/TweakLoader.h"

namespace rt {

ClassLoadHook::ClassLoadHook(std::function<void()> hook) {
    TweakLoader::collect(true, std::move(hook));
}

} // namespace rt
