#pragma once
// Method replacement for the shell's hookable methods, under the hooking
// framework's own name:
//
//   static void (*orig_layoutSubviews)(SBIconScrollView&);
//   static void hook_layoutSubviews(SBIconScrollView& self) { orig_layoutSubviews(self); ... }
//   MSHookMessageEx(rt::ClassRegistry::shared().lookUp("SBIconScrollView"), "layoutSubviews",
//                   &hook_layoutSubviews, &orig_layoutSubviews);
//
// The replacement must have exactly the function type the class defined the
// method with; otherwise the hook is refused (one log line) and `previous` is
// left as it was. A null class (absent or left out) does nothing. On success
// `previous` receives the implementation that was in place, which the
// replacement calls to run the shell's own behaviour. Main thread, or the
// loading thread while a tweak loads.
#include "platform/runtime/Class.h"

template <class R, class... A>
bool MSHookMessageEx(rt::Class* cls, const char* selector, R (*replacement)(A...), R (**previous)(A...)) {
    if (!cls || !selector || !replacement)
        return false;
    rt::Implementation old = cls->replaceMethod(selector, rt::Implementation::of(replacement));
    if (!old)
        return false;
    if (previous)
        *previous = old.as<R (*)(A...)>();
    return true;
}
