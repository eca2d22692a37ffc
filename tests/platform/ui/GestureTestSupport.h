/*
 * Carries a gesture from a scripted sequence to a list that a test can compare. The player hands
 * its samples to the dispatcher, which passes them to the recognisers in the windows; add gives
 * each recogniser a target that appends its name, state and time to the log. Tests then read the
 * log through the query helpers. SetUp has to run before add, since the log and the view are made
 * there.
 */
#pragma once
// A window with one view, a private touch dispatcher, a sequence player feeding
// it and a log of every action the recognisers send, on the virtual clock.
#include <memory>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/TouchDispatcher.h"
#include "platform/ui/TouchSequences.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace ui::testing {

struct GestureAction {
    std::string name;
    GestureRecognizerState state;
    double time;
};

class GestureTestBase : public VirtualTimeTest {
  protected:
    void SetUp() override {
        VirtualTimeTest::SetUp();
        window_ = std::make_shared<Window>(gfx::Rect(0, 0, 320, 480));
        window_->setHidden(false);
        view_ = std::make_shared<View>(gfx::Rect(50, 50, 200, 200));
        window_->addSubview(view_);
        // The lambda looks at windows_ when it is called, so a test can fill the list later to put
        // several windows under the dispatcher. While it is empty, window_ stands alone.
        dispatcher_ = std::make_unique<TouchDispatcher>(
            [this] { return windows_.empty() ? std::vector{window_} : windows_; });
        player_ = std::make_unique<TouchSequencePlayer>(
            [this](const RawTouchEvent& e) { dispatcher_->dispatch(e); });
        log_ = std::make_shared<std::vector<GestureAction>>();
    }
    void TearDown() override {
        dispatcher_->cancelAllTouches();
        player_.reset();
        VirtualTimeTest::TearDown();
    }

    template <class R>
    std::shared_ptr<R> add(const std::string& name, const std::shared_ptr<View>& on = nullptr) {
        auto r = std::make_shared<R>();
        r->setName(name);
        // The callback captures copies of the shared pointers instead of the fixture, so recording
        // an action doesn't depend on the fixture's members.
        auto log = log_;
        auto clock = clock_;
        r->addTarget(log, [log, clock](GestureRecognizer& g) {
            log->push_back({g.name(), g.state(), clock->now()});
        });
        (on ? on : view_)->addGestureRecognizer(r);
        return r;
    }

    // Plays the whole sequence (and whatever timers it starts) starting now.
    void play(const TouchSequence& s, double settle = 1.0) {
        // The extra settle time lets timers that outlast the last sample run out, such as the wait
        // for a second tap.
        player_->play(s);
        runUntil(now() + s.duration() + settle);
    }

    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (auto& a : *log_)
            out.push_back(a.name + ":" + toString(a.state));
        return out;
    }
    std::vector<std::string> namesOf(const std::string& name) const {
        std::vector<std::string> out;
        for (auto& a : *log_)
            if (a.name == name)
                out.push_back(toString(a.state));
        return out;
    }
    std::string firstStateOf(const std::string& name) const {
        auto all = namesOf(name);
        return all.empty() ? "" : all.front();
    }
    std::string lastStateOf(const std::string& name) const {
        auto all = namesOf(name);
        return all.empty() ? "" : all.back();
    }
    // Points into the log's vector, so it is good only until the next action is added or the log
    // is cleared; null if the name has no entry.
    const GestureAction* first(const std::string& name) const {
        for (auto& a : *log_)
            if (a.name == name)
                return &a;
        return nullptr;
    }

    // Centre of the view in screen points.
    gfx::Point mid() const { return {150, 150}; }

    std::shared_ptr<Window> window_;
    std::vector<std::shared_ptr<Window>> windows_;
    std::shared_ptr<View> view_;
    std::unique_ptr<TouchDispatcher> dispatcher_;
    std::unique_ptr<TouchSequencePlayer> player_;
    std::shared_ptr<std::vector<GestureAction>> log_;
};

} // namespace ui::testing
