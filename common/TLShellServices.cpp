/*
 * Answers questions about the shell, its front application and the device by asking the live
 * objects on each call; nothing is kept between calls.
 */
#include "common/TLShellServices.h"

#include "platform/frontboard/FBScene.h"
#include "platform/runtime/KeyValue.h"
#include "platform/springboard/SpringBoard.h"
#include "platform/ui/Application.h"

int32_t TLShellServices::frontInterfaceOrientation() {
    auto shell = SpringBoard::sharedApplication();
    if (!shell)
        return 0;
    int64_t orientation = shell->activeInterfaceOrientation();
    if (auto front = shell->_accessibilityFrontMostApplication()) {
        // Once there is a front application the shell's own orientation no longer counts, so one
        // without a main scene yields 0.
        auto scene = front->mainScene();
        orientation = scene ? scene->currentInterfaceOrientation() : 0;
    }
    return static_cast<int32_t>(orientation);
}

bool TLShellServices::isAtHomescreen(const SpringBoard& shell) {
    auto value = rt::valueForKey(shell, "_atHomescreen");
    if (!value)
        return false;
    const auto* plain = std::get_if<base::Value>(&*value);
    if (!plain)
        return false;
    if (auto flag = plain->asBool())
        return *flag;
    // Reached when the value does not read as a flag: 0, or no number at all, means false.
    return plain->asNumber().value_or(0) != 0;
}

bool TLShellServices::isTabletIdiom() {
    return ui::Application::shared().userInterfaceIdiom() == ui::UserInterfaceIdiom::Pad;
}
