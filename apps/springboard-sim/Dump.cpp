/*
 * Gathers the simulator's state into one dictionary, a section per helper. Dump::make() reads the
 * run loop's time once, finds the tunelet controller and joins the sections; the controller's part
 * goes through a ViewDescriber, which turns views and gesture recognizers into values. What is
 * absent mostly shows as null rather than as a missing key, so a path into the dump still finds
 * something to compare.
 */
#include "apps/springboard-sim/Dump.h"

#include "apps/springboard-sim/ViewDescriber.h"
#include "platform/activator/LAActivator.h"
#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SystemLog.h"
#include "platform/base/UserDefaults.h"
#include "platform/mediaremote/MediaRemote.h"
#include "platform/mediaremote/MediaRemoteService.h"
#include "platform/mediaremote/MprisSource.h"
#include "platform/runtime/KeyValue.h"
#include "platform/springboard/SBIconController.h"
#include "platform/springboard/SBRootFolderController.h"
#include "platform/springboard/Shell.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

#include <any>
#include <cstdlib>
#include <fstream>
#include <string>

namespace sim {

namespace {

// An idiom other than Pad is reported as a phone.
base::Value device() {
    const ui::Screen& screen = ui::Screen::main();
    bool pad = ui::Application::shared().userInterfaceIdiom() == ui::UserInterfaceIdiom::Pad;
    return base::Dictionary{{"idiom", pad ? "pad" : "phone"},
                            {"name", ui::Screen::nameOfProfile(screen.profile())},
                            {"screen", base::Array{screen.bounds().size.width, screen.bounds().size.height}},
                            {"scale", screen.scale()}};
}

// Turns an absent string into null, so the key stays in the dump.
base::Value optionalString(const std::optional<std::string>& s) {
    return s ? base::Value(*s) : base::Value();
}

base::Value shell() {
    // One copy of the state feeds the whole section, so its fields belong to the same moment.
    springboard::ShellState s = springboard::Shell::shared().state();
    base::Array running(s.running.begin(), s.running.end());
    base::Dictionary backgrounded;
    for (const auto& [id, bg] : s.backgrounded)
        backgrounded[id] = bg;
    return base::Dictionary{{"atHomescreen", s.atHomescreen},
                            {"frontApp", optionalString(s.frontApp)},
                            {"orientation", s.orientation},
                            {"currentPage", s.currentPage},
                            {"volume", double(s.volume)},
                            {"suppressHUD", s.suppressHUD},
                            {"hudVisible", s.hudVisible},
                            {"running", std::move(running)},
                            {"backgrounded", std::move(backgrounded)}};
}

// Works on one copy of the now playing record. A key the record lacks comes out as null through
// `field`, so the section has the same members whether or not something plays.
base::Value media() {
    MediaRemoteService& service = MediaRemoteService::shared();
    base::Dictionary info = service.nowPlayingInfo();
    auto field = [&](const char* key) {
        auto it = info.find(key);
        return it == info.end() ? base::Value() : it->second;
    };
    bool playing = service.isPlaying();
    // The record's elapsed time is as of its time stamp; the dump shows it now.
    base::Value elapsed = field(kMRMediaRemoteNowPlayingInfoElapsedTime);
    auto stamp = field(kMRMediaRemoteNowPlayingInfoTimestamp).asDate();
    // The stamp is absolute time, not the loop's own time line.
    double absoluteNow = base::RunLoop::main().clock().absoluteTime();
    // While playing, the time since the stamp is added: 30 s recorded at 1000 and read at 1012.5
    // gives 42.5. The max keeps a stamp ahead of the clock from turning the position back. When
    // paused, or without a stamp or a numeric elapsed time, the recorded value stands.
    if (auto e = elapsed.asNumber(); e && stamp && playing)
        elapsed = *e + std::max(0.0, absoluteNow - stamp->seconds);
    // Following and pinning a player exist for the MPRIS source alone; with another source the
    // cast gives null and both members show null.
    auto mpris = std::dynamic_pointer_cast<MprisSource>(service.source());
    return base::Dictionary{{"app", optionalString(service.nowPlayingApplication())},
                            {"player", optionalString(mpris ? mpris->followedPlayer() : std::nullopt)},
                            {"pinned", optionalString(mpris ? mpris->pinned() : std::nullopt)},
                            {"playing", playing},
                            {"title", field(kMRMediaRemoteNowPlayingInfoTitle)},
                            {"artist", field(kMRMediaRemoteNowPlayingInfoArtist)},
                            {"duration", field(kMRMediaRemoteNowPlayingInfoDuration)},
                            {"elapsed", elapsed}};
}

// Without a store the section is an empty dictionary, not null.
base::Value defaults() {
    auto store = base::UserDefaults::initWithSuiteName(Dump::kDefaultsDomain);
    return store ? base::Value(store->dictionaryRepresentation()) : base::Value(base::Dictionary{});
}

// Only what the dispatcher holds itself: asking the listeners for their titles
// would run their code (which logs) at every look, and an await looks often.
base::Value activator() {
    // The dispatcher is looked up by class name in the runtime; the section is null when there is
    // none.
    auto dispatcher = rt::sharedInstanceOf<LAActivator>("LAActivator");
    if (!dispatcher)
        return nullptr;
    auto names = dispatcher->listenerNames();
    return base::Dictionary{{"listeners", base::Array(names.begin(), names.end())}};
}

// The simulator's own resident memory in kB (VmRSS), null where the kernel
// does not tell; with the views made and alive it shows whether a load is bounded.
base::Value process() {
    // Stays null when the file cannot be opened or has no VmRSS line.
    base::Value rss;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) {
            // Skips the 6 characters of "VmRSS:"; strtoull passes over the blanks and stops at the
            // unit, so "VmRSS:   51234 kB" gives 51234.
            rss = double(std::strtoull(line.c_str() + 6, nullptr, 10));
            break;
        }
    return base::Dictionary{{"rss", std::move(rss)},
                            {"views", base::Dictionary{{"made", double(ui::View::madeCount())},
                                                       {"alive", double(ui::View::liveCount())}}}};
}

base::Value log() {
    auto lines = base::SystemLog::shared().lines();
    return base::Array(lines.begin(), lines.end());
}

// A property holds either a plain value, passed through as it is, or an object in a std::any. The
// any_cast matches the exact stored type, so an object must be held as a shared_ptr to ui::View or
// to ui::GestureRecognizer to be described; a pointer stored as a subclass type would come out as
// null. Null pointers and other objects give null too.
base::Value property(const rt::PropertyValue& value, const ViewDescriber& describer) {
    if (auto* plain = std::get_if<base::Value>(&value))
        return *plain;
    const std::any& object = std::get<std::any>(value);
    if (auto* view = std::any_cast<std::shared_ptr<ui::View>>(&object))
        return *view ? describer.describe(**view) : base::Value();
    if (auto* recognizer = std::any_cast<std::shared_ptr<ui::GestureRecognizer>>(&object))
        return *recognizer ? ViewDescriber::describe(**recognizer) : base::Value();
    return nullptr;
}

} // namespace

// Walks from the icon controller to the root folder controller to its child; a missing link ends
// the walk with null.
std::shared_ptr<ui::ViewController> Dump::tuneletController() {
    auto icons = SBIconController::sharedInstance();
    auto root = icons ? icons->_rootFolderController() : nullptr;
    return root ? root->childViewControllerOfClass("TLViewController") : nullptr;
}

// Properties and view share one describer, and so the same `now`. A property for which valueForKey
// gives nothing is left out, unlike one whose value is null.
base::Value Dump::describeController(const ui::ViewController& controller, double now) {
    ViewDescriber describer(now);
    base::Dictionary d;
    if (rt::Class* cls = rt::classOf(controller)) {
        for (const auto& name : cls->propertyNames())
            if (auto v = rt::valueForKey(controller, name))
                d[name] = property(*v, describer);
    }
    // Asking for the view would load it; an unloaded view shows as null.
    auto& mutableController = const_cast<ui::ViewController&>(controller);
    // Set after the loop, so it replaces a registered property that is also called "view". The
    // const_cast is needed to call view(), and isViewLoaded() is asked first so that the call does
    // not load anything.
    d["view"] = controller.isViewLoaded() ? describer.describe(*mutableController.view()) : base::Value();
    return d;
}

// The shared pointer keeps the controller alive while it is described. "time" counts from boot: a
// clock at 105 with a boot time of 100 gives 5. The braces evaluate in order, so the log is read
// last and holds whatever the earlier sections may have logged.
base::Value Dump::make() const {
    double now = base::RunLoop::main().now();
    auto controller = tuneletController();
    return base::Dictionary{{"time", now - bootTime_},
                            {"device", device()},
                            {"shell", shell()},
                            {"media", media()},
                            {"defaults", defaults()},
                            {"activator", activator()},
                            {"tunelet", controller ? describeController(*controller, now) : base::Value()},
                            {"process", process()},
                            {"log", log()}};
}

} // namespace sim
