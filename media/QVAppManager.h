#pragma once
// Finds, opens and backgrounds other applications through the shell and its
// scene system. It keeps no state: each operation is a short run of shell
// calls whose results are not checked, so an absent class, an app that is not
// installed or one that is not running turns them into calls on nothing.
//
// Main thread, except sharedInstance (any thread).
#include <memory>
#include <string>

class SBApplication;

class QVAppManager {
  public:
    // The one instance, made on the first call even when threads race for it.
    static std::shared_ptr<QVAppManager> sharedInstance();

    // The installed application with that identifier, or none.
    std::shared_ptr<SBApplication> appWithBundleID(const std::string& bundleID) const;
    // Moves the app's scene (and so its client) to the background or back to
    // the foreground; nothing for an app that is not running.
    void setApp(const std::shared_ptr<SBApplication>& app, bool backgrounded) const;
    // Suspended: launched in the background at once, nothing comes to the front.
    // Otherwise: returns at once; a global-queue task opens it to the front.
    void openApp(std::shared_ptr<SBApplication> app, bool suspended) const;
    // The application filling the screen, or none on the home screen.
    std::shared_ptr<SBApplication> currentApp() const;
};
