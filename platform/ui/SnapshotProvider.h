#pragma once
// How to picture a view's subtree for a cross-dissolve (View::transition),
// registered for as long as this object lives: a renderer holds one. The
// latest registration still alive answers; with none, a transition takes no
// snapshot and its new look fades in over nothing. Main thread only.
#include <functional>
#include <memory>

#include "platform/ui/Forward.h"

namespace gfx {
class Image;
}

namespace ui {

class SnapshotProvider {
  public:
    using Picture = std::function<std::shared_ptr<const gfx::Image>(const View&)>;

    explicit SnapshotProvider(Picture picture);
    ~SnapshotProvider();
    SnapshotProvider(const SnapshotProvider&) = delete;
    SnapshotProvider& operator=(const SnapshotProvider&) = delete;

    // `view` as the latest registration pictures it, or null when none is alive.
    static std::shared_ptr<const gfx::Image> snapshotOf(const View& view);

  private:
    Picture picture_;
};

} // namespace ui
