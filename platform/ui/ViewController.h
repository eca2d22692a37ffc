#pragma once
// Owns a view made on first use, and takes part in its layout. Child
// controllers are held strongly, the parent weakly. Main thread only.
#include <memory>
#include <vector>

#include "platform/ui/Forward.h"

namespace ui {

class ViewController : public std::enable_shared_from_this<ViewController> {
  public:
    ViewController() = default;
    virtual ~ViewController();
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    // Made on first call by loadView (then viewDidLoad).
    std::shared_ptr<View> view();
    bool isViewLoaded() const { return view_ != nullptr; }
    void setView(std::shared_ptr<View> view);
    // Default: a plain view with the main screen's bounds. An override must
    // call setView; if it does not, a plain view is made (logged).
    virtual void loadView();
    virtual void viewDidLoad() {}
    // Called when the view lays out: before and after its layoutSubviews.
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}

    // Holds `child` and removes it from its old parent; does not move views,
    // and does not call didMoveToParentViewController (the caller does, as
    // on the platform); calls child->willMoveToParentViewController(this).
    void addChildViewController(std::shared_ptr<ViewController> child);
    // Calls didMoveToParentViewController(nullptr) and drops it from its parent.
    void removeFromParentViewController();
    virtual void willMoveToParentViewController(ViewController* /*parent*/) {}
    virtual void didMoveToParentViewController(ViewController* /*parent*/) {}
    std::shared_ptr<ViewController> parentViewController() const { return parent_.lock(); }
    const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const { return children_; }

  private:
    std::shared_ptr<View> view_;
    std::weak_ptr<ViewController> parent_;
    std::vector<std::shared_ptr<ViewController>> children_;
};

} // namespace ui
