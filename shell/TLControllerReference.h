#pragma once
// The process-wide reference to the one player controller. Until the shell's
// first home-screen layout has made the controller it is empty, and every
// operation sent through it then does nothing and answers zero, so the hooks
// and the dispatcher's listener need no checks of their own. Main thread only.
#include "player/PresentationMode.h"

#include <memory>

class TLViewController;

class TLControllerReference {
  public:
    TLControllerReference() = default;
    // Replaces (and so releases) the controller held before.
    TLControllerReference& operator=(std::shared_ptr<TLViewController> controller);

    const std::shared_ptr<TLViewController>& get() const { return controller_; }
    explicit operator bool() const { return controller_ != nullptr; }

    PresentationMode mode() const;
    bool wantsHomeScreen() const;
    void viewWillLayoutSubviews() const;
    void addToSystemWideAsGrabber(bool grabber) const;
    void removeFromSystemWide() const;
    void toggleTunelet() const;

  private:
    std::shared_ptr<TLViewController> controller_;
};
