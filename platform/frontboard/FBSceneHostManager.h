#pragma once
// Hosting of one scene's live screen for named requesters. Each requester
// gets one wrapper view (the same object on every call) whose container
// shows the app's screen while hosting is on for that requester and nothing
// once it is off. Holds the app weakly; main thread only.
#include "platform/frontboard/FBSceneHostWrapperView.h"

#include <map>
#include <string>

class SBApplication;

class FBSceneHostManager {
  public:
    explicit FBSceneHostManager(const std::shared_ptr<SBApplication>& app);

    // Turns hosting on for `requester` when `enableAndOrderFront` is set.
    std::shared_ptr<FBSceneHostWrapperView> hostViewForRequester(const std::string& requester,
                                                                 bool enableAndOrderFront);
    // Unknown requesters are ignored.
    void disableHostingForRequester(const std::string& requester);
    bool isHostingForRequester(const std::string& requester) const;

  private:
    void screenDidUpdate();

    std::weak_ptr<SBApplication> app_;
    std::map<std::string, std::shared_ptr<FBSceneHostWrapperView>> views_;
};
