/*
 * Stores, for each waiter, the list of recognisers it waits for, and refuses an edge that would
 * make a loop. Adding looks for the edge first, then searches from the awaited recogniser back to
 * the waiter. The search gets its edges through a function, so it also serves edges stored
 * elsewhere.
 */
#include "platform/ui/WaitsForGraph.h"

#include <algorithm>

#include "platform/ui/GestureRecognizer.h"

namespace ui {

// Depth-first with its own stack. Skipping what was seen ends the search even if the given edges
// already hold a cycle.
bool WaitsForGraph::reaches(const GestureRecognizer& waiter, const GestureRecognizer& other,
                            const Edges& edges) {
    std::vector<const GestureRecognizer*> stack{&waiter};
    std::vector<const GestureRecognizer*> seen;
    while (!stack.empty()) {
        auto* r = stack.back();
        stack.pop_back();
        if (r == &other)
            return true;
        if (std::find(seen.begin(), seen.end(), r) != seen.end())
            continue;
        seen.push_back(r);
        for (auto* next : edges(*r))
            stack.push_back(next);
    }
    return false;
}

std::string WaitsForGraph::cycleRefusal(const GestureRecognizer& waiter, const GestureRecognizer& other) {
    return "refused: " + waiter.name() + " waits for " + other.name() + " would close a cycle";
}

bool WaitsForGraph::add(GestureRecognizer& waiter, GestureRecognizer& other) {
    if (waitsFor(waiter, other))
        return true;
    auto mine = [this](const GestureRecognizer& r) {
        const auto& deps = waitedFor(r);
        return std::vector<const GestureRecognizer*>(deps.begin(), deps.end());
    };
    // If A waits for B and B for C, adding "C waits for A" searches from A, reaches C and is
    // refused.
    if (closesCycle(waiter, other, mine))
        return false;
    edges_[&waiter].push_back(&other);
    return true;
}

bool WaitsForGraph::waitsFor(const GestureRecognizer& waiter, const GestureRecognizer& other) const {
    const auto& deps = waitedFor(waiter);
    return std::find(deps.begin(), deps.end(), &other) != deps.end();
}

const std::vector<GestureRecognizer*>& WaitsForGraph::waitedFor(const GestureRecognizer& waiter) const {
    static const std::vector<GestureRecognizer*> none;
    // Looks up with find so that asking adds no entry. A reference to a stored list is valid only
    // until remove drops that waiter.
    auto it = edges_.find(&waiter);
    return it == edges_.end() ? none : it->second;
}

void WaitsForGraph::remove(const GestureRecognizer& recognizer) {
    edges_.erase(&recognizer);
    // Lists emptied here stay in the map and read the same as no entry.
    for (auto& [waiter, deps] : edges_)
        std::erase(deps, &recognizer);
}

} // namespace ui
