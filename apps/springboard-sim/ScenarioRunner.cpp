/*
 * Carries out parsed commands in order against the simulator and the shell. Each command's verb is
 * looked up in the same table the parser used, which names the method to call. A failed check or a
 * file that cannot be written is reported with its line number and counted, and the run goes on to
 * the next command. The device, the switched-off classes and the play wish are collected first and
 * used at `boot`; the log mark set there limits what the later log checks can see. Commands are
 * expected to come from the parser, whose checks on counts and ranges are relied on here.
 */
#include "apps/springboard-sim/ScenarioRunner.h"

#include "apps/springboard-sim/Dump.h"
#include "apps/springboard-sim/Expectation.h"
#include "apps/springboard-sim/Json.h"
#include "apps/springboard-sim/ScenarioVerb.h"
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
        // Centres the row of fingers on the given point: two fingers lie at -20 and +20, three at
        // -40, 0 and +40. Dividing by 2.0 keeps the half step for even counts.
        double dx = (f - (fingers - 1) / 2.0) * kFingerSpacing;
        auto one =
            ui::TouchSequence::drag({{from.x + dx, from.y}, {to.x + dx, to.y}}, seconds, uint64_t(f + 1));
        events.insert(events.end(), one.events().begin(), one.events().end());
    }
    // The events were added finger by finger, so they are merged into one timeline. The stable
    // sort keeps the fingers in the same order where their times are equal.
    std::stable_sort(
        events.begin(), events.end(),
        [](const ui::TimedTouchEvent& a, const ui::TimedTouchEvent& b) { return a.time < b.time; });
    return ui::TouchSequence(std::move(events));
}

// The point at numbers[i], numbers[i + 1].
gfx::Point at(const ScenarioCommand& cmd, size_t i) {
    return {cmd.numbers[i], cmd.numbers[i + 1]};
}

unsigned swipeDirection(const std::string& name) {
    if (name == "left")
        return ui::SwipeDirection::Left;
    if (name == "right")
        return ui::SwipeDirection::Right;
    if (name == "up")
        return ui::SwipeDirection::Up;
    // Everything else is taken as down; the parser lets only the four direction names through.
    return ui::SwipeDirection::Down;
}

} // namespace

ScenarioRunner::ScenarioRunner(Simulator& simulator, std::string name, std::ostream& output,
                               std::ostream& failures)
    : simulator_(simulator), name_(std::move(name)), output_(output), failures_(failures) {}

// These are starting values: a `device` line in the scenario replaces the device, and `without`
// lines add to the list. They take effect at `boot`, so call this before run().
void ScenarioRunner::setDefaults(ui::DeviceProfile device, std::vector<std::string> without, bool play) {
    device_ = device;
    without_ = std::move(without);
    play_ = play;
}

int ScenarioRunner::run(const Scenario& scenario) {
    return run(scenario.commands());
}

// Returns the number of failures, which is kept in the object and so adds up if the same runner
// runs again. A verb that is not in the table is passed over.
int ScenarioRunner::run(const std::vector<ScenarioCommand>& commands) {
    for (const auto& cmd : commands)
        if (const ScenarioVerb* verb = ScenarioVerb::named(cmd.verb))
            (this->*verb->run)(cmd);
    return failed_;
}

void ScenarioRunner::report(int line, const std::string& what) {
    ++failed_;
    failures_ << name_ << ":" << line << ": " << what << "\n";
}

void ScenarioRunner::boot(const ScenarioCommand&) {
    simulator_.boot(device_, without_);
    // Playing starts after the boot and before the scenario's next command, so the commands that
    // follow already meet the started player.
    if (play_)
        simulator_.music("play");
    // With the mark at 0, the log checks see the whole log, including lines written during the
    // boot, until a `log-clear` moves it.
    logMark_ = 0;
}

std::vector<std::string> ScenarioRunner::logSinceMark() const {
    auto lines = base::SystemLog::shared().lines();
    // The mark is a line count, so at or beyond the present end there is nothing new. Returning
    // early also keeps the start iterator from passing the end if the log has become shorter.
    if (logMark_ >= lines.size())
        return {};
    return {lines.begin() + std::ptrdiff_t(logMark_), lines.end()};
}

void ScenarioRunner::device(const ScenarioCommand& cmd) {
    // Dereferenced without a test because the parser refuses a `device` line whose name has no
    // profile.
    device_ = *ui::Screen::profileNamed(cmd.word);
}

void ScenarioRunner::without(const ScenarioCommand& cmd) {
    without_.push_back(cmd.word);
}

void ScenarioRunner::pref(const ScenarioCommand& cmd) {
    auto store = base::UserDefaults::initWithSuiteName(Dump::kDefaultsDomain);
    if (!store)
        return report(cmd.line, "pref: the defaults store cannot be opened");
    // No value means `pref KEY delete`, so the key is removed rather than set to something empty.
    if (cmd.value)
        store->setObject(cmd.word, *cmd.value);
    else
        store->removeObjectForKey(cmd.word);
    if (!store->synchronize())
        report(cmd.line, "pref: the defaults file cannot be written");
}

void ScenarioRunner::home(const ScenarioCommand&) {
    springboard::Shell::shared().pressHome();
    simulator_.advance(0);
}

// Nothing is erased from the log; only the point from which later checks read is moved to its
// present end.
void ScenarioRunner::logClear(const ScenarioCommand&) {
    logMark_ = base::SystemLog::shared().lines().size();
}

void ScenarioRunner::post(const ScenarioCommand& cmd) {
    notify_post(cmd.word.c_str());
    simulator_.advance(0);
}

// A missing dispatcher or listener is written to the system log and not counted as a failure, so
// the scenario's exit count stays unaffected by it.
void ScenarioRunner::activator(const ScenarioCommand& cmd) {
    auto dispatcher = rt::sharedInstanceOf<LAActivator>("LAActivator");
    if (!dispatcher)
        base::log("springboard-sim: no gesture dispatcher for '" + cmd.word + "'");
    else if (!dispatcher->listenerForName(cmd.word))
        base::log("springboard-sim: no listener named '" + cmd.word + "'");
    else
        dispatcher->sendEventToListener("springboard-sim", cmd.word);
    simulator_.advance(0);
}

void ScenarioRunner::tap(const ScenarioCommand& cmd) {
    simulator_.play(ui::TouchSequence::tap(at(cmd, 0)));
}

void ScenarioRunner::doubleTap(const ScenarioCommand& cmd) {
    simulator_.play(ui::TouchSequence::doubleTap(at(cmd, 0)));
}

void ScenarioRunner::longPress(const ScenarioCommand& cmd) {
    const auto& n = cmd.numbers;
    // Without a third number the touch sequence's own default duration applies, so it is not
    // repeated here.
    simulator_.play(n.size() > 2 ? ui::TouchSequence::longPress(at(cmd, 0), n[2])
                                 : ui::TouchSequence::longPress(at(cmd, 0)));
}

void ScenarioRunner::forcePress(const ScenarioCommand& cmd) {
    const auto& n = cmd.numbers;
    // The third number is a fraction from 0 to 1, and leaving it out means a press at the full
    // 1.0.
    simulator_.play(ui::TouchSequence::firmPress(at(cmd, 0), n.size() > 2 ? n[2] : 1.0));
}

void ScenarioRunner::drag(const ScenarioCommand& cmd) {
    const auto& n = cmd.numbers;
    double seconds = n.size() > 4 ? n[4] : kDefaultDragSeconds;
    simulator_.play(cmd.fingers == 1 ? ui::TouchSequence::drag({at(cmd, 0), at(cmd, 2)}, seconds)
                                     : dragWithFingers(at(cmd, 0), at(cmd, 2), seconds, cmd.fingers));
}

void ScenarioRunner::swipe(const ScenarioCommand& cmd) {
    simulator_.play(ui::TouchSequence::swipe(at(cmd, 0), swipeDirection(cmd.op)));
}

void ScenarioRunner::pinch(const ScenarioCommand& cmd) {
    const auto& n = cmd.numbers;
    double seconds = n.size() > 3 ? n[3] : kDefaultPinchSeconds;
    // The pinch starts at a span of 100 and ends at that times the scale: 0.5 closes it to 50, and
    // 2 opens it to 200.
    simulator_.play(ui::TouchSequence::pinch(at(cmd, 0), kPinchStartSpan, kPinchStartSpan * n[2], seconds));
}

void ScenarioRunner::wait(const ScenarioCommand& cmd) {
    simulator_.advance(cmd.numbers[0]);
}

void ScenarioRunner::launch(const ScenarioCommand& cmd) {
    springboard::Shell::shared().launch(cmd.word);
    simulator_.advance(0);
}

void ScenarioRunner::rotate(const ScenarioCommand& cmd) {
    springboard::Shell::shared().rotate(int(cmd.numbers[0]));
    simulator_.advance(0);
}

void ScenarioRunner::volume(const ScenarioCommand& cmd) {
    springboard::Shell::shared().setVolume(float(cmd.numbers[0]));
    simulator_.advance(0);
}

void ScenarioRunner::volumeButton(const ScenarioCommand& cmd) {
    if (cmd.word == "up")
        springboard::Shell::shared().pressVolumeUp();
    else
        springboard::Shell::shared().pressVolumeDown();
    simulator_.advance(0);
}

void ScenarioRunner::music(const ScenarioCommand& cmd) {
    if (cmd.word == "load")
        loadTrack(cmd);
    else if (!simulator_.music(cmd.word))
        report(cmd.line, "music: the Music app is not there");
}

void ScenarioRunner::screenshot(const ScenarioCommand& cmd) {
    if (!simulator_.writeScreenshot(cmd.word))
        report(cmd.line, "screenshot: cannot write " + cmd.word);
}

void ScenarioRunner::dump(const ScenarioCommand& cmd) {
    base::Value state = Dump(simulator_.bootTime()).make();
    // An empty word selects the whole state; otherwise the path is looked up as it is for
    // `expect`, and a path that leads nowhere is reported before any file is opened or emptied.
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
}

void ScenarioRunner::expectLogged(const ScenarioCommand& cmd) {
    expectLog(cmd, true);
}

void ScenarioRunner::expectNotLogged(const ScenarioCommand& cmd) {
    expectLog(cmd, false);
}

// An empty string means the condition holds; otherwise it is the text for the report. The state is
// built anew on each call, so `await` sees changes between its looks. A path that does not exist
// fails with every operator, `!=` included.
std::string ScenarioRunner::unmet(const ScenarioCommand& cmd) const {
    base::Value dump = Dump(simulator_.bootTime()).make();
    auto actual = Expectation::lookUp(dump, cmd.word);
    if (actual && Expectation::holds(*actual, cmd.op, *cmd.value))
        return {};
    return cmd.word + " " + cmd.op + " " + Json::print(*cmd.value) + ": actual " +
           (actual ? Json::print(*actual) : std::string("(no such path)"));
}

void ScenarioRunner::expect(const ScenarioCommand& cmd) {
    if (std::string why = unmet(cmd); !why.empty())
        report(cmd.line, "expect " + why);
}

void ScenarioRunner::await(const ScenarioCommand& cmd) {
    // The deadline uses the run loop's clock, so the limit follows that clock and not a separate
    // timer.
    const double deadline = base::RunLoop::main().now() + cmd.numbers[0];
    std::string why = unmet(cmd);
    // The condition has been looked at once before any time passes, so one that already holds
    // costs no waiting. Each round checks again after its step, so a condition that becomes true
    // in the last step still counts. One second at 0.05 per step gives about 20 looks.
    while (!why.empty() && base::RunLoop::main().now() < deadline) {
        simulator_.advance(kAwaitStep);
        why = unmet(cmd);
    }
    if (!why.empty())
        report(cmd.line, "await " + why + " after " + Json::print(cmd.numbers[0]) + " s");
}

void ScenarioRunner::expectLog(const ScenarioCommand& cmd, bool wanted) {
    auto lines = logSinceMark();
    // A log line must equal the given text as a whole; a part of a line does not count as found.
    bool found = std::find(lines.begin(), lines.end(), cmd.word) != lines.end();
    if (found == wanted)
        return;
    report(cmd.line, std::string(wanted ? "expect-log" : "expect-no-log") + " \"" + cmd.word +
                         "\": " + (wanted ? "not logged" : "logged") + " since the last log-clear");
}

void ScenarioRunner::loadTrack(const ScenarioCommand& cmd) {
    const auto& player = MediaRemoteService::shared().demoPlayer();
    if (!player)
        return report(cmd.line, "music: the Music app is not there");
    DemoTrack track = cmd.track;
    if (cmd.artworkFile) {
        // Only the file name is kept, so two artwork files of the same name from different folders
        // share one place on the device, and the later load overwrites the earlier copy.
        std::string phonePath = std::string(kArtworkFolder) + "/" + cmd.artworkFile->filename().string();
        auto hostPath = base::DeviceRoot::resolve(phonePath);
        std::error_code ec;
        if (hostPath) {
            std::filesystem::create_directories(hostPath->parent_path(), ec);
            // This call sets `ec` again, so a folder that could not be made shows up as a failed
            // copy in the test below.
            std::filesystem::copy_file(*cmd.artworkFile, *hostPath,
                                       std::filesystem::copy_options::overwrite_existing, ec);
        }
        // Artwork that cannot be copied is only logged. The track is still loaded, with its
        // artwork path left as the command had it, because the phone path is set only after a
        // successful copy.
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
    t.phase = cmd.op == "down"   ? ui::TouchPhase::Began
              : cmd.op == "move" ? ui::TouchPhase::Moved
                                 : ui::TouchPhase::Ended;
    t.location = {cmd.numbers[1], cmd.numbers[2]};
    // The maximum is set together with the force, so that a reader of the touch can relate one to
    // the other. Without `force` both keep the initial values of RawTouch.
    if (cmd.force) {
        t.force = *cmd.force;
        t.maximumPossibleForce = ui::TouchSequence::kTypicalMaximumForce;
    }
    // Sends an event with this single touch straight to the application instead of playing a timed
    // sequence. The scenario thus spaces the phases itself, with `wait` between `down`, `move` and
    // `up`, and ties them together by using the same id.
    ui::Application::shared().sendTouches(ui::RawTouchEvent{{t}});
    simulator_.advance(0);
}

} // namespace sim
