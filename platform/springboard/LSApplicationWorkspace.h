#pragma once
// The application workspace (class "LSApplicationWorkspace"): opens an app as
// if the user had tapped its icon.
//
// Threading: openApplicationWithBundleID: may be called from any thread; the
// opening always happens on the main thread, on a later main-queue turn.
#include <memory>
#include <string>

class SBApplicationController;
class SpringBoard;

class LSApplicationWorkspace {
  public:
    // The registry class's shared instance; nothing when the class is left out.
    static std::shared_ptr<LSApplicationWorkspace> defaultWorkspace();

    LSApplicationWorkspace(std::shared_ptr<SBApplicationController> apps, std::shared_ptr<SpringBoard> shell);
    // Queues the launch (or return) of the app to the front; false for an
    // identifier no installed app has.
    bool openApplicationWithBundleID(const std::string& bundleIdentifier);

  private:
    std::shared_ptr<SBApplicationController> apps_;
    std::shared_ptr<SpringBoard> shell_;
};
