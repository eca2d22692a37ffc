#include "platform/ui/SnapshotProvider.h"

#include <algorithm>
#include <vector>

namespace ui {
namespace {

// Alive registrations, oldest first. Never destroyed: a renderer held by an object of static
// storage (a fuzz target's simulator) unregisters after the statics made before it are gone.
std::vector<const SnapshotProvider*>& registered() {
    static auto* providers = new std::vector<const SnapshotProvider*>;
    return *providers;
}

} // namespace

SnapshotProvider::SnapshotProvider(Picture picture) : picture_(std::move(picture)) {
    registered().push_back(this);
}

SnapshotProvider::~SnapshotProvider() {
    std::erase(registered(), this);
}

std::shared_ptr<const gfx::Image> SnapshotProvider::snapshotOf(const View& view) {
    const auto& providers = registered();
    if (providers.empty() || !providers.back()->picture_)
        return nullptr;
    return providers.back()->picture_(view);
}

} // namespace ui
