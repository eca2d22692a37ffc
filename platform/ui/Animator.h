#pragma once
// The bookkeeping behind View::animate: the stack of blocks being run, the
// views with running animations, and the completions waiting for their end.
// Main thread only; times are on the main run loop's clock.
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/AnimationOptions.h"
#include "platform/ui/Forward.h"

namespace ui {

// A block's changes; its completion runs once every change has ended.
class AnimationGroup : public std::enable_shared_from_this<AnimationGroup> {
  public:
    explicit AnimationGroup(std::function<void(bool)> completion) : completion_(std::move(completion)) {}
    // Extends the wait to `endTime` (clock time).
    void addChangeEnding(double endTime);
    // Submits the completion: at the latest end time, or next turn if nothing changed.
    void commit();
    // The completion will hear finished = false.
    void interrupt() { finished_ = false; }

  private:
    std::function<void(bool)> completion_;
    double endTime_ = -1;
    bool finished_ = true;
};

class Animator {
  public:
    struct Block {
        double duration;
        double delay;
        AnimationCurve curve;
        unsigned options;
        double start;
        std::shared_ptr<AnimationGroup> group;
        bool recording; // false inside performWithoutAnimation and transition blocks
    };

    static Animator& shared();

    // The innermost block being run, or nothing.
    const Block* current() const { return blocks_.empty() ? nullptr : &blocks_.back(); }
    void push(Block block) { blocks_.push_back(std::move(block)); }
    void pop() { blocks_.pop_back(); }

    // Views with running records, transitions or layer animations (weakly held).
    void viewStartedAnimating(const std::shared_ptr<View>& view);
    // Drops what has ended (marking the screen dirty so the end state is
    // drawn) and answers whether anything still runs.
    bool hasRunningAnimations();

  private:
    Animator() = default;
    std::vector<Block> blocks_;
    std::vector<std::weak_ptr<View>> animating_;
};

} // namespace ui
