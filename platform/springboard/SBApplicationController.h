#pragma once
// The shell's registry of installed apps (class "SBApplicationController").
// One SBApplication per bundle identifier, for the life of the process.
// Main thread only.
#include "platform/springboard/SBApplication.h"

#include <string_view>
#include <vector>

class SBApplicationController {
  public:
    // The registry class's shared instance; nothing when the class is left out.
    static std::shared_ptr<SBApplicationController> sharedInstance();

    // Nothing for an identifier no installed app has.
    std::shared_ptr<SBApplication> applicationWithBundleIdentifier(std::string_view bundleIdentifier) const;
    // In install order.
    const std::vector<std::shared_ptr<SBApplication>>& allApplications() const { return apps_; }
    // A second app with a known identifier is refused (logged).
    void install(std::shared_ptr<SBApplication> app);

  private:
    std::vector<std::shared_ptr<SBApplication>> apps_;
};
