// The shell under a flood of MPRIS signals. The simulated phone boots with its tweak on the
// real clock, drawn after every turn as its window is, and follows a misbehaving player of our
// own (the MPRIS tests' fake) on a private session bus this program starts. For each kind of
// flood and rate it prints, side by side with the quiet second before the flood: the longest
// main-loop turn (the longest a 2 ms timer waited past its time), the peak resident memory, the
// now-playing notifications posted, and whether the player ended showing the peer's last state.
//
// usage: measure_mpris_flood [SECONDS [RATE...]]   (default 10 s at 1000 and 10000 a second)
// The fake's song has the artwork TL_FLOOD_ARTWORK (default: the build's dusk.jpg, 3000 px).
#include "apps/springboard-sim/Dump.h"
#include "apps/springboard-sim/Simulator.h"
#include "platform/base/Clock.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SystemLog.h"
#include "platform/base/Timer.h"
#include "platform/mediaremote/DemoPlayer.h"
#include "platform/mediaremote/MediaRemote.h"
#include "platform/mediaremote/MediaRemoteService.h"
#include "platform/mediaremote/MprisSource.h"
#include "platform/render/Renderer.h"
#include "support/PrivateSessionBus.h"
#include "support/TemporaryDeviceRoot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

double monotonic() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double residentMegabytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The longest wait of a 2 ms timer past its time, and the peak resident memory, since reset().
struct Probe {
    double lastFire = 0, longestTurn = 0, peakMegabytes = 0;
    std::shared_ptr<base::Timer> timer;

    Probe() {
        reset();
        timer = base::Timer::scheduled(0.002, true, [this](base::Timer&) { tick(); });
    }
    ~Probe() { timer->invalidate(); }
    void reset() {
        lastFire = monotonic();
        longestTurn = 0;
        peakMegabytes = residentMegabytes();
    }
    void tick() {
        const double now = monotonic();
        longestTurn = std::max(longestTurn, now - lastFire - 0.002);
        lastFire = now;
        peakMegabytes = std::max(peakMegabytes, residentMegabytes());
    }
};

pid_t startFake(const std::string& suffix, const std::string& kind, long count, long rate) {
    return testsupport::PrivateSessionBus::startAwaitingReady(
        {FAKE_MPRIS_PLAYER, suffix, "flood", kind, std::to_string(count), std::to_string(rate)});
}

// Asks the fake to start; it answers at once and floods at its rate from then on.
void startFlood(const std::string& suffix) {
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0)
        return;
    const std::string name = "org.mpris.MediaPlayer2." + suffix;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_call_method(bus, name.c_str(), "/org/mpris/MediaPlayer2", "org.mpris.MediaPlayer2.Player", "Flood",
                       &error, nullptr, "");
    sd_bus_error_free(&error);
    sd_bus_flush_close_unref(bus);
}

bool runUntil(const std::function<bool()>& done, double seconds) {
    auto& loop = base::RunLoop::main();
    const double deadline = monotonic() + seconds;
    while (!done() && monotonic() < deadline)
        loop.runFor(0.01);
    return done();
}

std::string shownText(const char* label) {
    auto controller = sim::Dump::tuneletController();
    if (!controller)
        return "<no player>";
    const base::Value described = sim::Dump::describeController(*controller, base::RunLoop::main().now());
    const base::Dictionary* properties = described.asDictionary();
    auto view = properties ? properties->find(label) : properties->end();
    if (!properties || view == properties->end() || !view->second.asDictionary())
        return "<no label>";
    auto text = view->second.asDictionary()->find("text");
    return text != view->second.asDictionary()->end() && text->second.asString() ? *text->second.asString()
                                                                                 : "<no text>";
}

double recordElapsed() {
    const base::Dictionary info = MediaRemoteService::shared().nowPlayingInfo();
    auto elapsed = info.find(kMRMediaRemoteNowPlayingInfoElapsedTime);
    return elapsed == info.end() ? -1 : elapsed->second.asNumber().value_or(-1);
}

} // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10;
    std::vector<long> rates;
    for (int i = 2; i < argc; ++i)
        rates.push_back(std::atol(argv[i]));
    if (rates.empty())
        rates = {1000, 10000};
    const char* artwork = std::getenv("TL_FLOOD_ARTWORK");
    const fs::path art =
        artwork ? fs::path(artwork) : fs::path(TL_DEVICE_ROOT) / "Library/Tunelet/DemoTracks/dusk.jpg";
    setenv("TL_FAKE_ART_URL", ("file://" + fs::absolute(art).string()).c_str(), 1);

    const pid_t bus = testsupport::PrivateSessionBus::start();
    if (bus <= 0) {
        std::fprintf(stderr, "measure_mpris_flood: dbus-daemon did not start\n");
        return 1;
    }
    testsupport::TemporaryDeviceRoot device("tl-mpris-flood");
    std::error_code ec;
    fs::copy(TL_DEVICE_ROOT, device.path(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    fs::remove_all(device.path() / "var", ec);
    base::RunLoop::main().setClock(std::make_shared<base::RealClock>());
    sim::Simulator simulator(false, device.path());
    simulator.boot(ui::DeviceProfile::Phone, {});
    auto source = MprisSource::connect();
    if (!source) {
        std::fprintf(stderr, "measure_mpris_flood: no MPRIS source\n");
        kill(bus, SIGTERM);
        return 1;
    }
    MediaRemoteService::shared().setSource(source);
    base::RunLoop::main().addBeforeWaitingObserver([&] { simulator.renderer().renderIfNeeded(); });
    int posts = 0;
    base::NotificationCenter::defaultCenter().addObserver(kMRMediaRemoteNowPlayingInfoDidChangeNotification,
                                                          [&](const base::Notification&) { ++posts; });

    std::printf("artwork %s; %.0f s per flood\n\n", art.filename().c_str(), seconds);
    std::printf(
        "| kind | rate /s | signals | longest turn ms (quiet) | resident MB quiet | peak | above quiet | "
        "notifications | last state shown |\n|---|---|---|---|---|---|---|---|---|\n");
    int failures = 0, run = 0;
    for (long rate : rates) {
        for (const std::string kind : {"title", "same", "seeked"}) {
            const long count = long(double(rate) * seconds);
            const double caseStart = base::RunLoop::main().now();
            const std::string suffix = "flood" + std::to_string(run++);
            const pid_t fake = startFake(suffix, kind, count, rate);
            Probe probe;
            const bool loaded =
                fake > 0 && runUntil([] { return shownText("songTitle") == "Fake Song"; }, 10);
            // A quiet second with the song shown: the figures the flood is set against.
            base::RunLoop::main().runFor(1);
            probe.tick();
            const double quietTurn = probe.longestTurn, quietMegabytes = residentMegabytes();
            probe.reset();
            posts = 0;
            startFlood(suffix);
            base::RunLoop::main().runFor(seconds);
            const std::string title = kind == "title" ? "Song " + std::to_string(count) : "Fake Song";
            const double elapsed = kind == "seeked" ? double(count) / 1000 : 12;
            // The position runs on from the player's last value by the source's own clock.
            const bool last = loaded && runUntil(
                                            [&] {
                                                const double ran = base::RunLoop::main().now() - caseStart;
                                                return shownText("songTitle") == title &&
                                                       recordElapsed() >= elapsed &&
                                                       recordElapsed() <= elapsed + ran;
                                            },
                                            30);
            probe.tick();
            std::printf("| %s | %ld | %ld | %.1f (%.1f) | %.0f | %.0f | %+.0f | %d | %s |\n", kind.c_str(),
                        rate, count, probe.longestTurn * 1000, quietTurn * 1000, quietMegabytes,
                        probe.peakMegabytes, probe.peakMegabytes - quietMegabytes, posts,
                        last ? "yes" : ("no: " + shownText("songTitle")).c_str());
            std::fflush(stdout);
            failures += !last;
            if (fake > 0) {
                kill(fake, SIGKILL);
                waitpid(fake, nullptr, 0);
            }
            runUntil([&] { return !source->followedPlayer(); }, 5);
        }
    }
    MediaRemoteService::shared().setSource(MediaRemoteService::shared().demoPlayer());
    source.reset();
    kill(bus, SIGTERM);
    return failures ? 1 : 0;
}
