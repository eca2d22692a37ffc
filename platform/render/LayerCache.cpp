/*
 * Holds at most one picture per view, found by the view's address, and frees them by age and total
 * size. entryFor stamps an entry with the current frame, keep hands it a surface, and endFrame
 * reads the stamps to decide what goes. bytes_ changes only in keep and drop, so a surface has to
 * be freed through drop for the budget to stay right.
 */
#include "platform/render/LayerCache.h"

#include <cairo.h>

#include <algorithm>
#include <vector>

#include "platform/ui/Diagnostics.h"
#include "platform/ui/View.h"

namespace render {

LayerCache::~LayerCache() {
    clear();
}

void LayerCache::clear() {
    for (auto& [view, entry] : entries_)
        drop(entry);
    entries_.clear();
    backdrop_.clear();
}

LayerCache::Entry& LayerCache::entryFor(const ui::View& view) {
    Entry& entry = entries_[&view];
    // A view made where a gone one lived must not inherit its picture.
    if (entry.view.expired()) {
        // The entry holds a bare surface pointer, so it is dropped before the reset; otherwise the
        // surface would leak and stay counted in bytes_. A new entry passes here too, as its empty
        // weak pointer counts as expired.
        drop(entry);
        entry = Entry{};
        entry.view = view.weak_from_this();
    }
    entry.lastUsedFrame = frame_;
    return entry;
}

void LayerCache::keep(Entry& entry, cairo_surface_t* surface, uint64_t generation, double scale,
                      const gfx::Rect& area, Picture::Opaque opaque) {
    drop(entry);
    const size_t bytes =
        size_t(cairo_image_surface_get_stride(surface)) * size_t(cairo_image_surface_get_height(surface));
    entry.picture = {surface, generation, scale, area, bytes, std::move(opaque)};
    bytes_ += bytes;
}

void LayerCache::drop(Entry& entry) {
    if (!entry.picture.surface)
        return;
    cairo_surface_destroy(entry.picture.surface);
    bytes_ -= entry.picture.bytes;
    entry.picture = {};
}

size_t LayerCache::pictureCount() const {
    return size_t(std::count_if(entries_.begin(), entries_.end(),
                                [](const auto& item) { return item.second.picture.surface != nullptr; }));
}

void LayerCache::endFrame() {
    backdrop_.endFrame(frame_, kIdleFrames);
    for (auto it = entries_.begin(); it != entries_.end();) {
        Entry& entry = it->second;
        if (entry.view.expired()) {
            drop(entry);
            it = entries_.erase(it);
            continue;
        }
        // A picture last used in frame 10 survives frame 130 and goes at the end of frame 131. The
        // entry itself stays, with the generations it has seen.
        if (frame_ - entry.lastUsedFrame > kIdleFrames)
            drop(entry);
        ++it;
    }
    if (bytes_ <= kBudgetBytes)
        return;
    if (!toldOverBudget_) {
        toldOverBudget_ = true;
        ui::logWarning("render: kept pictures passed " + std::to_string(kBudgetBytes >> 20) +
                       " MB; the least recently shown are freed");
    }
    std::vector<Entry*> kept;
    for (auto& [view, entry] : entries_)
        if (entry.picture.surface)
            kept.push_back(&entry);
    // Pictures used in this very frame come last, but they go too while the total is still over
    // the budget.
    std::sort(kept.begin(), kept.end(),
              [](const Entry* a, const Entry* b) { return a->lastUsedFrame < b->lastUsedFrame; });
    for (Entry* entry : kept) {
        if (bytes_ <= kBudgetBytes)
            break;
        drop(*entry);
    }
}

} // namespace render
