#include "apps/springboard-sim/Dump.h"
#include "apps/springboard-sim/Expectation.h"
#include "apps/springboard-sim/Json.h"
#include "apps/springboard-sim/Scenario.h"
#include "apps/springboard-sim/ScenarioRunner.h"
#include "apps/springboard-sim/Simulator.h"
#include "apps/springboard-sim/ThrowawayDevice.h"
#include "apps/springboard-sim/WindowSession.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Timer.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sstream>
#include <variant>
#include <vector>

namespace {

// A touch screen's fingers as SDL's off-screen driver reports them (across the window from 0
// to 1), each with the mouse SDL makes up for the first finger down, at `location` in points.
class Touches {
  public:
    explicit Touches(SDL_Window* window) : window_(window) {}
    void send(Uint32 type, SDL_FingerID finger, gfx::Point location) {
        int width = 0, height = 0;
        SDL_GetWindowSize(window_, &width, &height);
        const double zoom = width / 375.0;
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 7;
        e.tfinger.fingerId = finger;
        e.tfinger.x = float(location.x * zoom / width);
        e.tfinger.y = float(location.y * zoom / height);
        SDL_PushEvent(&e);
        if (finger != 0)
            return;
        SDL_Event mouse{};
        const int x = int(location.x * zoom), y = int(location.y * zoom);
        if (type == SDL_FINGERMOTION) {
            mouse.type = SDL_MOUSEMOTION;
            mouse.motion = {SDL_MOUSEMOTION, 0, 0, SDL_TOUCH_MOUSEID, SDL_BUTTON_LMASK, x, y, 0, 0};
        } else {
            mouse.type = type == SDL_FINGERDOWN ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            mouse.button.which = SDL_TOUCH_MOUSEID;
            mouse.button.button = SDL_BUTTON_LEFT;
            mouse.button.x = x;
            mouse.button.y = y;
        }
        SDL_PushEvent(&mouse);
    }

  private:
    SDL_Window* window_;
};

// Steps run one after another on the window's run loop, each after its pause (seconds).
class Steps {
  public:
    void add(double pause, std::function<void()> step) { steps_.push_back({pause, std::move(step)}); }
    void start() { next(0); }

  private:
    void next(size_t i) {
        if (i == steps_.size())
            return;
        timer_ = base::Timer::scheduled(steps_[i].pause, false, [this, i](base::Timer&) {
            steps_[i].step();
            next(i + 1);
        });
    }
    struct Step {
        double pause;
        std::function<void()> step;
    };
    std::vector<Step> steps_;
    std::shared_ptr<base::Timer> timer_;
};

} // namespace

// Fingers on a touch screen drive the player in the window as on the phone: one finger drags
// it, two spreading fingers grow it, a tap pauses the music; the mouse SDL makes of the first
// finger is no second finger.
TEST(WindowTouch, FingersDragPinchAndTapThePlayer) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::string error;
    auto device = sim::ThrowawayDevice::make(false, &error);
    ASSERT_TRUE(device) << error;
    sim::Simulator simulator(false, device->root());
    std::ostringstream output, failures;
    sim::ScenarioRunner runner(simulator, "window-touch", output, failures);
    auto parsed = sim::Scenario::parse("pref addToHomescreen true\n"
                                       "pref selectedHomeScreenPage 0\n"
                                       "boot\n"
                                       "music play\n"
                                       "wait 1\n"
                                       "expect media.playing == true\n");
    ASSERT_TRUE(std::holds_alternative<sim::Scenario>(parsed));
    ASSERT_EQ(runner.run(std::get<sim::Scenario>(parsed)), 0) << failures.str();

    std::unique_ptr<Touches> touches;
    Steps steps;
    auto send = [&](Uint32 type, SDL_FingerID finger, gfx::Point p) { touches->send(type, finger, p); };
    steps.add(0.5, [&] {
        touches = std::make_unique<Touches>(SDL_GetWindowFromID(1));
        send(SDL_FINGERDOWN, 0, {188, 314});
    });
    // Slowly (60 points a second): a drag, no swipe.
    for (int i = 1; i <= 30; ++i)
        steps.add(0.05, [&, i] { send(SDL_FINGERMOTION, 0, {188 - 2.0 * i, 314 + 3.0 * i}); });
    steps.add(0.3, [&] { send(SDL_FINGERUP, 0, {128, 404}); });
    // Two fingers about the player's new place, 40 points apart spreading to 120.
    steps.add(1, [&] {
        send(SDL_FINGERDOWN, 0, {108, 404});
        send(SDL_FINGERDOWN, 1, {148, 404});
    });
    for (int i = 1; i <= 20; ++i)
        steps.add(0.03, [&, i] {
            send(SDL_FINGERMOTION, 0, {108 - 2.0 * i, 404});
            send(SDL_FINGERMOTION, 1, {148 + 2.0 * i, 404});
        });
    steps.add(0.1, [&] {
        send(SDL_FINGERUP, 0, {68, 404});
        send(SDL_FINGERUP, 1, {188, 404});
    });
    steps.add(1, [&] { send(SDL_FINGERDOWN, 0, {128, 404}); });
    steps.add(0.05, [&] { send(SDL_FINGERUP, 0, {128, 404}); });
    steps.add(1.5, [] { base::RunLoop::main().stop(); });
    steps.start();

    sim::WindowSession window(simulator, device->root());
    ASSERT_TRUE(window.run()) << "no window";

    const base::Value dump = sim::Dump(simulator.bootTime()).make();
    auto value = [&](const char* path) { return sim::Expectation::lookUp(dump, path).value_or(nullptr); };
    // SDL's places are floats: the centre is a few millionths off.
    EXPECT_TRUE(sim::Expectation::holds(value("tunelet.tuneletView.center"), "~=", base::Array{128.0, 424.0}))
        << "one finger drags the player to " << sim::Json::print(value("tunelet.tuneletView.center"));
    auto scale = value("defaults.tuneletScale").asNumber();
    ASSERT_TRUE(scale) << "two fingers spreading save a scale";
    EXPECT_GT(*scale, 1.2) << "two fingers spreading grow the player";
    EXPECT_EQ(value("media.playing"), base::Value(false)) << "a tap pauses";
}
