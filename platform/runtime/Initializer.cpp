/*
 * Files the function with the loader as an initialiser, not a class-load hook.
 */
#include "platform/runtime/Initializer.h"

#include "platform/runtime/TweakLoader.h"

namespace rt {

Initializer::Initializer(std::function<void()> initializer) {
    TweakLoader::collect(false, std::move(initializer));
}

} // namespace rt
