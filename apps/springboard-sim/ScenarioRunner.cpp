#include "apps/springboard-sim/ScenarioRunner.h"

#include "apps/springboard-sim/Dump.h"
#include "apps/springboard-sim/Expectation.h"
#include "apps/springboard-sim/Json.h"
#include "apps/springboard-sim/Simulator.h"
#include "platform/activator/LAActivator.h"
#include "platform/base/DeviceRoot.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SystemLog.h"
#include "platform/base/UserDefaults.h"
#include "platform/mediaremote/DemoPlayer.h"
#include "platform/mediaremote/MediaRemoteService.h"
#include "platform/notify/notify.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/springboard/Shell.h"
#include "platform/ui/Application.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/Touch.h"
#include "platform/ui/TouchSequences.h"

#include <algorithm>
#include <fstream>
#include <ostream>

namespace sim {

namespace {

constexpr double kDefaultDragSeconds = 0.3;
constexpr double kDefaultPinchSeconds = 0.5;
constexpr double kPinchStartSpan = 100;
constexpr double kFingerSpacing = 40;
// How often `await` looks again; on the real clock it is also the longest it oversleeps.
constexpr double kAwaitStep = 0.05;
// Where `music load` puts a host artwork file so the Music app can read it by a phone path.
constexpr const char* kArtworkFolder = "/var/mobile/Media/Artwork/Scenario";

// N fingers side by side moving together.
ui::TouchSequence dragWithFingers(gfx::Point from, gfx::Point to, double seconds, int fingers) {
    std::vector<ui::TimedTouchEvent> events;
    for (int f = 0; f < fingers; ++f) {
        double dx = (f - (fingers - 1) / 2.0) * kFingerSpacing;
        auto one = ui::TouchSequence::drag({{from.x + dx, from.y}, {to.x + dx, to.y}}, seconds, uint64_t(f + 1));
        events.insert(events.end(), one.events().begin(), one.events().end());
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const ui::TimedTouchEvent& a, const ui::TimedTouchEvent& b) { return a.time < b.time; });
    return ui::TouchSequence(std::move(events));
}

unsigned swipeDirection(const std::string& name) {
    if (name == "left")
        return ui::SwipeDirection::Left;
    if (name == "right")
        return ui::SwipeDirection::Right;
    if (name == "up")
        return ui::SwipeDirection::Up;
    return ui::SwipeDirection::Down;
}

} // namespace

ScenarioRunner::ScenarioRunner(Simulator& simulator, std::string name, std::ostream& output, std::ostream& failures)
    : simulator_(simulator), name_(std::move(name)), output_(output), failures_(failures) {}

void ScenarioRunner::setDefaults(ui::DeviceProfile device, std::vector<std::string> without, bool play) {
    device_ = device;
    without_ = std::move(without);
    play_ = play;
}

int ScenarioRunner::run(const Scenario& scenario) {
    return run(scenario.commands());
}

int ScenarioRunner::run(const std::vector<ScenarioCommand>& commands) {
    for (const auto& cmd : commands)
        execute(cmd);
    return failed_;
}

void ScenarioRunner::report(int line, const std::string& what) {
    ++failed_;
    failures_ << name_ << ":" << line << ": " << what << "\n";
}

void ScenarioRunner::boot() {
    simulator_.boot(device_, without_);
    if (play_)
        simulator_.music("play");
    logMark_ = 0;
}

std::vector<std::string> ScenarioRunner::logSinceMark() const {
    auto lines = base::SystemLog::shared().lines();
    if (logMark_ >= lines.size())
        return {};
    return {lines.begin() + std::ptrdiff_t(logMark_), lines.end()};
}

void ScenarioRunner::execute(const ScenarioCommand& cmd) {
    const std::string& v = cmd.verb;
    const auto& n = cmd.numbers;
    auto at = [&](size_t i) { return gfx::Point{n[i], n[i + 1]}; };
    if (v == "device") {
        device_ = *ui::Screen::profileNamed(cmd.word);
    } else if (v == "without") {
        without_.push_back(cmd.word);
    } else if (v == "pref") {
        auto store = base::UserDefaults::initWithSuiteName(Dump::kDefaultsDomain);
        if (!store)
            return report(cmd.line, "pref: the defaults store cannot be opened");
        if (cmd.value)
            store->setObject(cmd.word, *cmd.value);
        else
            store->removeObjectForKey(cmd.word);
        if (!store->synchronize())
            report(cmd.line, "pref: the defaults file cannot be written");
    } else if (v == "boot") {
        boot();
    } else if (v == "post") {
        notify_post(cmd.word.c_str());
        simulator_.advance(0);
    } else if (v == "activator") {
        auto dispatcher = rt::sharedInstanceOf<LAActivator>("LAActivator");
        if (!dispatcher)
            base::log("springboard-sim: no gesture dispatcher for '" + cmd.word + "'");
        else if (!dispatcher->listenerForName(cmd.word))
            base::log("springboard-sim: no listener named '" + cmd.word + "'");
        else
            dispatcher->sendEventToListener("springboard-sim", cmd.word);
        simulator_.advance(0);
    } else if (v == "tap") {
        simulator_.play(ui::TouchSequence::tap(at(0)));
    } else if (v == "doubletap") {
        simulator_.play(ui::TouchSequence::doubleTap(at(0)));
    } else if (v == "longpress") {
        simulator_.play(n.size() > 2 ? ui::TouchSequence::longPress(at(0), n[2]) : ui::TouchSequence::longPress(at(0)));
    } else if (v == "forcepress") {
        simulator_.play(ui::TouchSequence::firmPress(at(0), n.size() > 2 ? n[2] : 1.0));
    } else if (v == "drag") {
        double seconds = n.size() > 4 ? n[4] : kDefaultDragSeconds;
        simulator_.play(cmd.fingers == 1 ? ui::TouchSequence::drag({at(0), at(2)}, seconds)
                                         : dragWithFingers(at(0), at(2), seconds, cmd.fingers));
    } else if (v == "swipe") {
        simulator_.play(ui::TouchSequence::swipe(at(0), swipeDirection(cmd.op)));
    } else if (v == "pinch") {
        double seconds = n.size() > 3 ? n[3] : kDefaultPinchSeconds;
        simulator_.play(ui::TouchSequence::pinch(at(0), kPinchStartSpan, kPinchStartSpan * n[2], seconds));
    } else if (v == "touch") {
        touch(cmd);
    } else if (v == "wait") {
        simulator_.advance(n[0]);
    } else if (v == "home") {
        springboard::Shell::shared().pressHome();
        simulator_.advance(0);
    } else if (v == "launch") {
        springboard::Shell::shared().launch(cmd.word);
        simulator_.advance(0);
    } else if (v == "rotate") {
        springboard::Shell::shared().rotate(int(n[0]));
        simulator_.advance(0);
    } else if (v == "volume") {
        springboard::Shell::shared().setVolume(float(n[0]));
        simulator_.advance(0);
    } else if (v == "volume-button") {
        if (cmd.word == "up")
            springboard::Shell::shared().pressVolumeUp();
        else
            springboard::Shell::shared().pressVolumeDown();
        simulator_.advance(0);
    } else if (v == "music") {
        if (cmd.word == "load")
            loadTrack(cmd);
        else if (!simulator_.music(cmd.word))
            report(cmd.line, "music: the Music app is not there");
    } else if (v == "screenshot") {
        if (!simulator_.writeScreenshot(cmd.word))
            report(cmd.line, "screenshot: cannot write " + cmd.word);
    } else if (v == "dump") {
        base::Value state = Dump(simulator_.bootTime()).make();
        auto selected = cmd.word.empty() ? state : Expectation::lookUp(state, cmd.word);
        if (!selected)
            return report(cmd.line, "dump: no state at " + cmd.word);
        std::string text = Json::print(*selected, 2) + "\n";
        if (!cmd.outputFile) {
            output_ << text << std::flush;
        } else {
            std::ofstream out(*cmd.outputFile, std::ios::binary | std::ios::trunc);
            if (!(out << text))
                report(cmd.line, "dump: cannot write " + cmd.outputFile->string());
        }
    } else if (v == "log-clear") {
        logMark_ = base::SystemLog::shared().lines().size();
    } else if (v == "expect") {
        expect(cmd);
    } else if (v == "await") {
        await(cmd);
    } else if (v == "expect-log" || v == "expect-no-log") {
        expectLog(cmd, v == "expect-log");
    }
}

std::string ScenarioRunner::unmet(const ScenarioCommand& cmd) const {
    base::Value dump = Dump(simulator_.bootTime()).make();
    auto actual = Expectation::lookUp(dump, cmd.word);
    if (actual && Expectation::holds(*actual, cmd.op, *cmd.value))
        return {};
    return cmd.word + " " + cmd.op + " " + Json::print(*cmd.value) +
           ": actual " + (actual ? Json::print(*actual) : std::string("(no such path)"));
}

void ScenarioRunner::expect(const ScenarioCommand& cmd) {
    if (std::string why = unmet(cmd); !why.empty())
        report(cmd.line, "expect " + why);
}

void ScenarioRunner::await(const ScenarioCommand& cmd) {
    const double deadline = base::RunLoop::main().now() + cmd.numbers[0];
    std::string why = unmet(cmd);
    while (!why.empty() && base::RunLoop::main().now() < deadline) {
        simulator_.advance(kAwaitStep);
        why = unmet(cmd);
    }
    if (!why.empty())
        report(cmd.line, "await " + why + " after " + Json::print(cmd.numbers[0]) + " s");
}

void ScenarioRunner::expectLog(const ScenarioCommand& cmd, bool wanted) {
    auto lines = logSinceMark();
    bool found = std::find(lines.begin(), lines.end(), cmd.word) != lines.end();
    if (found == wanted)
        return;
    report(cmd.line, std::string(wanted ? "expect-log" : "expect-no-log") + " \"" + cmd.word + "\": " +
                         (wanted ? "not logged" : "logged") + " since the last log-clear");
}

void ScenarioRunner::loadTrack(const ScenarioCommand& cmd) {
    const auto& player = MediaRemoteService::shared().demoPlayer();
    if (!player)
        return report(cmd.line, "music: the Music app is not there");
    DemoTrack track = cmd.track;
    if (cmd.artworkFile) {
        std::string phonePath = std::string(kArtworkFolder) + "/" + cmd.artworkFile->filename().string();
        auto hostPath = base::DeviceRoot::resolve(phonePath);
        std::error_code ec;
        if (hostPath) {
            std::filesystem::create_directories(hostPath->parent_path(), ec);
            std::filesystem::copy_file(*cmd.artworkFile, *hostPath, std::filesystem::copy_options::overwrite_existing,
                                       ec);
        }
        if (!hostPath || ec)
            base::log("springboard-sim: artwork " + cmd.artworkFile->string() + " not loaded (" +
                      (ec ? ec.message() : std::string("no device path")) + ")");
        else
            track.artworkPath = phonePath;
    }
    player->load(std::move(track));
    simulator_.advance(0);
}

void ScenarioRunner::touch(const ScenarioCommand& cmd) {
    ui::RawTouch t;
    t.id = uint64_t(cmd.numbers[0]);
    t.phase = cmd.op == "down" ? ui::TouchPhase::Began : cmd.op == "move" ? ui::TouchPhase::Moved : ui::TouchPhase::Ended;
    t.location = {cmd.numbers[1], cmd.numbers[2]};
    if (cmd.force) {
        t.force = *cmd.force;
        t.maximumPossibleForce = ui::TouchSequence::kTypicalMaximumForce;
    }
    ui::Application::shared().sendTouches(ui::RawTouchEvent{{t}});
    simulator_.advance(0);
}

} // namespace sim
