#pragma once
// "Waits for" edges between gesture recognisers: a waiter may leave Possible
// only once everything it waits for has failed. Holds the one check that
// keeps such edges free of cycles, for the coordinator's edges of a touch
// sequence and for the explicit requirements recognisers keep themselves.
//
// Holds plain pointers: the owner removes a recogniser before it goes.
// Main thread only.
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace ui {

class GestureRecognizer;

class WaitsForGraph {
  public:
    // The recognisers `waiter` waits for directly.
    using Edges = std::function<std::vector<const GestureRecognizer*>(const GestureRecognizer& waiter)>;

    // True when `waiter` waits for `other`, directly or through others.
    static bool reaches(const GestureRecognizer& waiter, const GestureRecognizer& other, const Edges& edges);
    // True when "waiter waits for other" would close a cycle.
    static bool closesCycle(const GestureRecognizer& waiter, const GestureRecognizer& other,
                            const Edges& edges) {
        return &waiter == &other || reaches(other, waiter, edges);
    }

    // The line that says "waiter waits for other" was refused.
    static std::string cycleRefusal(const GestureRecognizer& waiter, const GestureRecognizer& other);

    // Adds the edge unless it is there already; refuses one that would close a
    // cycle. Answers whether the edge is there afterwards.
    bool add(GestureRecognizer& waiter, GestureRecognizer& other);
    bool waitsFor(const GestureRecognizer& waiter, const GestureRecognizer& other) const;
    const std::vector<GestureRecognizer*>& waitedFor(const GestureRecognizer& waiter) const;
    // Drops every edge from or to `recognizer`.
    void remove(const GestureRecognizer& recognizer);

  private:
    std::map<const GestureRecognizer*, std::vector<GestureRecognizer*>> edges_;
};

} // namespace ui
