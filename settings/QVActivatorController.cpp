/*
 * Registers the page's factory under its class name during static initialisation, then loads the
 * page's rows from the plist of that name on first request and keeps them.
 */
#include "settings/QVActivatorController.h"

#include "platform/preferences/PSListControllerRegistry.h"

namespace {
const bool registered = PSListControllerRegistry::shared().registerClass(
    "QVActivatorController", [] { return std::make_shared<QVActivatorController>(); });
}

PSListController::Specifiers QVActivatorController::specifiers() {
    if (specifiers_.empty())
        specifiers_ = loadSpecifiersFromPlistName(
            "QVActivatorController", std::static_pointer_cast<PSListController>(shared_from_this()));
    return specifiers_;
}
