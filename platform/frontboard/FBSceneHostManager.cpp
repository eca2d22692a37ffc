/*
 * Keeps one wrapper view per requester name and switches hosting on its container. Turning hosting
 * on also gives the app a handler that marks every hosting container for redraw. Disabling leaves
 * the view in the map, so a later request gets the same object back.
 */
#include "platform/frontboard/FBSceneHostManager.h"

#include "platform/springboard/SBApplication.h"
#include "platform/ui/Screen.h"

FBSceneHostManager::FBSceneHostManager(const std::shared_ptr<SBApplication>& app) : app_(app) {}

std::shared_ptr<FBSceneHostWrapperView> FBSceneHostManager::hostViewForRequester(const std::string& requester,
                                                                                 bool enableAndOrderFront) {
    // Indexing adds a null entry for a new name, filled just below; the other lookups use find, so
    // an unknown name adds nothing.
    auto& view = views_[requester];
    if (!view)
        view = FBSceneHostWrapperView::make(ui::Screen::main().bounds(), app_);
    // A false flag leaves hosting as it was; it does not turn it off.
    if (enableAndOrderFront) {
        view->hostContainerView()->setHosting(true);
        if (auto app = app_.lock())
            app->setScreenUpdateHandler([this] { screenDidUpdate(); });
    }
    return view;
}

void FBSceneHostManager::disableHostingForRequester(const std::string& requester) {
    auto it = views_.find(requester);
    if (it != views_.end())
        it->second->hostContainerView()->setHosting(false);
}

bool FBSceneHostManager::isHostingForRequester(const std::string& requester) const {
    auto it = views_.find(requester);
    return it != views_.end() && it->second->hostContainerView()->isHosting();
}

void FBSceneHostManager::screenDidUpdate() {
    for (auto& [requester, view] : views_)
        if (view->hostContainerView()->isHosting())
            view->hostContainerView()->setNeedsDisplay();
}
