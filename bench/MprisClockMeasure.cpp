// How far the MPRIS source's position strays from the player's own. It follows the session
// bus's player (run it under the bench/mpris-clock script, which starts mpv on a private bus)
// and, about once a second for SECONDS, compares the position the record gives with what
// `playerctl position` prints at that moment (the midpoint of the command's run); halfway it
// seeks the player 30 s on and measures how long the jump takes to reach the record. Prints the
// largest and the median difference, the number of samples and the seek's delay.
//
// usage: measure_mpris_clock [SECONDS]   (default 60)
#include "platform/base/Clock.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SystemLog.h"
#include "platform/mediaremote/MediaRemote.h"
#include "platform/mediaremote/MediaRemoteService.h"
#include "platform/mediaremote/MprisSource.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

std::optional<double> number(const base::Dictionary& info, const char* key) {
    auto it = info.find(key);
    return it == info.end() ? std::nullopt : it->second.asNumber();
}

// The record's position at absolute time `at`, as the phone's model works it out.
std::optional<double> ours(double at) {
    const base::Dictionary info = MediaRemoteService::shared().nowPlayingInfo();
    auto elapsed = number(info, kMRMediaRemoteNowPlayingInfoElapsedTime);
    auto stamp = info.find(kMRMediaRemoteNowPlayingInfoTimestamp);
    if (!elapsed || stamp == info.end() || !stamp->second.asDate())
        return std::nullopt;
    const bool playing = MediaRemoteService::shared().isPlaying();
    return *elapsed + (playing ? at - stamp->second.asDate()->seconds : 0);
}

std::optional<double> playerctl(const char* arguments) {
    FILE* out = popen((std::string("playerctl ") + arguments + " 2>/dev/null").c_str(), "r");
    if (!out)
        return std::nullopt;
    double value = 0;
    const bool read = std::fscanf(out, "%lf", &value) == 1;
    return pclose(out) == 0 && read ? std::optional(value) : std::nullopt;
}

} // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60;
    base::SystemLog::shared().setMirrorsToStderr(false);
    auto& loop = base::RunLoop::main();
    loop.setClock(std::make_shared<base::RealClock>());
    auto source = MprisSource::connect();
    if (!source) {
        std::fprintf(stderr, "measure_mpris_clock: no session bus\n");
        return 2;
    }
    MediaRemoteService::shared().setSource(source);
    const auto clock = [&] { return loop.clock().absoluteTime(); };
    const double deadline = loop.now() + 10;
    while (!(MediaRemoteService::shared().isPlaying() && ours(clock())) && loop.now() < deadline)
        loop.runFor(0.05);
    if (!MediaRemoteService::shared().isPlaying()) {
        std::fprintf(stderr, "measure_mpris_clock: no playing player on the bus\n");
        return 2;
    }

    std::vector<double> differences;
    std::optional<double> seekDelay;
    bool sought = false;
    const double start = loop.now();
    while (loop.now() - start < seconds) {
        loop.runFor(0.97);
        if (!sought && loop.now() - start > seconds / 2) {
            sought = true;
            const auto before = ours(clock());
            const double asked = loop.now();
            playerctl("position 30+");
            while (loop.now() - asked < 2 && before && ours(clock()) && *ours(clock()) < *before + 20)
                loop.runFor(0.002);
            if (ours(clock()) && before && *ours(clock()) >= *before + 20)
                seekDelay = loop.now() - asked;
            continue;
        }
        const double from = clock();
        const auto theirs = playerctl("position");
        const double to = clock();
        const auto mine = ours((from + to) / 2);
        if (theirs && mine)
            differences.push_back(std::abs(*mine - *theirs));
    }
    if (differences.empty()) {
        std::fprintf(stderr, "measure_mpris_clock: no samples\n");
        return 1;
    }
    std::sort(differences.begin(), differences.end());
    std::printf(
        "| samples | largest difference (s) | median (s) | seek shown after (s) |\n|---|---|---|---|\n");
    std::printf("| %zu | %.3f | %.3f | %s |\n", differences.size(), differences.back(),
                differences[differences.size() / 2],
                seekDelay ? std::to_string(*seekDelay).substr(0, 5).c_str() : "not seen");
    MediaRemoteService::shared().setSource(nullptr);
    return 0;
}
