#pragma once
// Groups updates to a scene's client: between beginTransaction and the
// matching endTransaction (they nest) updates wait, and the outermost end
// delivers them in order. Main thread only.
#include <functional>
#include <vector>

class FBSceneClientProvider {
  public:
    void beginTransaction() { ++depth_; }
    // An end without a begin is ignored.
    void endTransaction();
    bool isInTransaction() const { return depth_ > 0; }
    // Runs `update` now, or at the outermost end of the open transaction.
    void perform(std::function<void()> update);

  private:
    int depth_ = 0;
    std::vector<std::function<void()>> pending_;
};
