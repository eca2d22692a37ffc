/*
 * Registers the main page's factory by class name during static initialisation, and fills its rows
 * from the matching plist when they are first asked for.
 */
#include "settings/QVMainPrefPage.h"

#include "platform/preferences/PSListControllerRegistry.h"

namespace {
const bool registered = PSListControllerRegistry::shared().registerClass(
    "QVMainPrefPage", [] { return std::make_shared<QVMainPrefPage>(); });
}

PSListController::Specifiers QVMainPrefPage::specifiers() {
    if (specifiers_.empty())
        specifiers_ = loadSpecifiersFromPlistName(
            "QVMainPrefPage", std::static_pointer_cast<PSListController>(shared_from_this()));
    return specifiers_;
}
