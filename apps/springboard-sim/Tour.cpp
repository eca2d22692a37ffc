/*
 * Walks the simulated phone through a fixed series of steps and saves a picture after each. run()
 * boots and starts the music, then passes the later steps through one helper that finds the
 * player, acts on it and calls shoot(), or skip() when it is not there. The contact sheet is local
 * to run() and shared through sheet_, so shoot() works only while run() is under way.
 */
#include "apps/springboard-sim/Tour.h"

#include "apps/springboard-sim/ContactSheet.h"
#include "apps/springboard-sim/Dump.h"
#include "apps/springboard-sim/Simulator.h"
#include "platform/activator/LAActivator.h"
#include "platform/render/Renderer.h"
#include "platform/runtime/KeyValue.h"
#include "platform/springboard/Shell.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TouchSequences.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

#include <any>
#include <cstdio>
#include <ostream>

namespace sim {

namespace {

// Where the player is on the screen now, or nothing while it is not shown.
std::optional<gfx::Point> playerCenter() {
    auto controller = Dump::tuneletController();
    if (!controller)
        return std::nullopt;
    auto value = rt::valueForKey(*controller, "tuneletView");
    if (!value)
        return std::nullopt;
    // The view comes boxed in a std::any, and the cast succeeds only for exactly
    // shared_ptr<ui::View>; another pointer type counts as no player.
    auto* object = std::get_if<std::any>(&*value);
    auto* view = object ? std::any_cast<std::shared_ptr<ui::View>>(object) : nullptr;
    if (!view || !*view)
        return std::nullopt;
    auto rect = (*view)->screenRect();
    if (!rect)
        return std::nullopt;
    // A rect at (10, 20) sized 100 by 40 gives (60, 40).
    return gfx::Point{rect->origin.x + rect->size.width / 2, rect->origin.y + rect->size.height / 2};
}

// Time for animations to end before a picture is taken or the next gesture starts.
constexpr double kSettleSeconds = 1.5;

void showPlayer() {
    if (auto dispatcher = rt::sharedInstanceOf<LAActivator>("LAActivator"))
        dispatcher->sendEventToListener("springboard-sim", "com.tunelet12.show");
}

} // namespace

Tour::Tour(Simulator& simulator, std::filesystem::path folder, std::ostream& out)
    : simulator_(simulator), folder_(std::move(folder)), out_(out) {}

void Tour::shoot(const std::string& name) {
    simulator_.advance(kSettleSeconds);
    char file[64];
    // The step is counted even if the write then fails. The first call gives "tour-01-boot.png".
    std::snprintf(file, sizeof file, "tour-%02d-%s.png", ++step_, name.c_str());
    auto path = folder_ / file;
    if (simulator_.writeScreenshot(path)) {
        written_.push_back(path);
        out_ << path.string() << "\n";
        sheet_->add(simulator_.renderer().screenImage(), std::to_string(step_) + " " + name);
    }
}

void Tour::skip(const std::string& name, const std::string& why) {
    // A skipped step uses up its number, so later files keep theirs: "hosted-app-view" is 08 with
    // or without the ones before it.
    ++step_;
    out_ << "step " << step_ << " (" << name << ") skipped: " << why << "\n";
}

std::vector<std::filesystem::path> Tour::run() {
    ContactSheet sheet;
    sheet_ = &sheet;
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);

    simulator_.boot(ui::Screen::main().profile(), {});
    shoot("boot");
    simulator_.music("play");
    // Out of the box the player is on no home-screen page; the show action
    // brings it up as a person would, without touching the settings.
    if (!playerCenter())
        showPlayer();
    shoot("play");

    // Looks the player up anew for each step, because the step before may have moved it.
    auto withPlayer = [&](const std::string& name, auto action) {
        auto at = playerCenter();
        if (!at)
            return skip(name, "the player is not loaded (no TLViewController in the shell)");
        action(*at);
        shoot(name);
    };
    withPlayer("open-player",
               [&](gfx::Point at) { simulator_.play(ui::TouchSequence::swipe(at, ui::SwipeDirection::Up)); });
    withPlayer("next-song", [&](gfx::Point at) {
        simulator_.play(ui::TouchSequence::swipe(at, ui::SwipeDirection::Left));
    });
    withPlayer("drag", [&](gfx::Point at) {
        // Slow enough not to be a swipe down.
        simulator_.play(ui::TouchSequence::drag({at, {at.x - 60, at.y + 120}}, 2.5));
    });
    withPlayer("grabber", [&](gfx::Point at) { simulator_.play(ui::TouchSequence::doubleTap(at)); });
    // Ignores the point but still needs the player on screen to begin with.
    withPlayer("system-wide-over-app", [&](gfx::Point) {
        springboard::Shell::shared().launch("com.apple.Music");
        simulator_.advance(0.5);
        showPlayer();
    });
    withPlayer("hosted-app-view", [&](gfx::Point at) {
        // Back to the full player first: a long press on the grabber does not host the app.
        simulator_.play(ui::TouchSequence::doubleTap(at));
        simulator_.advance(kSettleSeconds);
        // The double tap can change where the player is, so the point passed in is no longer good
        // for the press.
        if (auto now = playerCenter())
            simulator_.play(ui::TouchSequence::longPress(*now));
    });

    auto sheetPath = folder_ / "tour-contact-sheet.png";
    if (sheet.write(sheetPath)) {
        written_.push_back(sheetPath);
        out_ << sheetPath.string() << "\n";
    }
    // The sheet dies with this call, so the pointer must not outlast it.
    sheet_ = nullptr;
    return written_;
}

} // namespace sim
