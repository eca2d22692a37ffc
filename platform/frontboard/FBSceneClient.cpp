/*
 * Turns a settings update into a closure that sets the app's background state and then calls the
 * completion, and passes it to the provider, which may hold it back.
 */
#include "platform/frontboard/FBSceneClient.h"

#include "platform/frontboard/FBSceneClientProvider.h"
#include "platform/springboard/SBApplication.h"

FBSceneClient::FBSceneClient(std::weak_ptr<SBApplication> app, std::weak_ptr<FBSceneClientProvider> provider)
    : app_(std::move(app)), provider_(std::move(provider)) {}

void FBSceneClient::hostDidUpdateSettings(const std::shared_ptr<FBScene>& /*scene*/,
                                          std::shared_ptr<FBSSceneSettings> settings,
                                          const std::shared_ptr<FBSSceneSettingsDiff>& /*diff*/,
                                          const void* /*transitionContext*/,
                                          std::function<void()> completion) {
    if (!settings)
        return;
    // Captures the weak app pointer instead of the client, so a waiting update does not keep the
    // app alive; the completion still runs if the app has gone.
    auto apply = [app = app_, settings = std::move(settings), completion = std::move(completion)] {
        if (auto target = app.lock())
            target->setBackgrounded(settings->isBackgrounded());
        if (completion)
            completion();
    };
    if (auto provider = provider_.lock())
        provider->perform(std::move(apply));
    else
        apply();
}
