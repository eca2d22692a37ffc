// notify_peer initiator: starts "notify_peer responder" on the same session
// bus, waits until it listens, posts "peer.ping" and waits for its "peer.pong".
// It listens to its own ping too and checks it heard it exactly once.
// Exit codes: 0 all arrived as expected, 1 something was missing or doubled,
// 3 no session bus.
#include "platform/base/RunLoop.h"
#include "platform/base/Timer.h"
#include "platform/notify/NotifyCenter.h"
#include "platform/notify/notify.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Guards against a lost message hanging the test; it never decides a pass.
constexpr double kGiveUpSeconds = 30;

bool runUntil(const bool& done) {
    auto& loop = base::RunLoop::main();
    bool gaveUp = false;
    auto guard = base::Timer::scheduled(kGiveUpSeconds, false, [&](base::Timer&) { gaveUp = true; });
    while (!done && !gaveUp)
        loop.runFor(0.05);
    guard->invalidate();
    return done;
}

int responder() {
    bool pinged = false;
    int pings = 0, token = 0;
    notify_register_dispatch("peer.ping", &token, base::Queue::main(), [&](int) {
        ++pings;
        pinged = true;
        notify_post("peer.pong");
    });
    if (!notify::NotifyCenter::shared().isOnBus())
        return 3;
    std::puts("ready");
    std::fflush(stdout);
    if (!runUntil(pinged))
        return 1;
    base::RunLoop::main().runFor(0.2); // a second copy of the ping would show up here
    return pings == 1 ? 0 : 1;
}

int initiator(const char* self) {
    int ownPings = 0, pongs = 0, token = 0;
    bool ponged = false;
    notify_register_dispatch("peer.ping", &token, base::Queue::main(), [&](int) { ++ownPings; });
    notify_register_dispatch("peer.pong", &token, base::Queue::main(), [&](int) {
        ++pongs;
        ponged = true;
    });
    if (!notify::NotifyCenter::shared().isOnBus())
        return 3;

    int out[2];
    if (pipe(out) != 0)
        return 1;
    pid_t child = fork();
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execl(self, self, "responder", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    char line[16] = {};
    ssize_t n = read(out[0], line, sizeof line - 1);
    close(out[0]);
    if (n <= 0 || std::strncmp(line, "ready", 5) != 0)
        return 1;

    notify_post("peer.ping");
    bool arrived = runUntil(ponged);
    int status = 0;
    waitpid(child, &status, 0);
    // The bus hands a process its own signal before the peer's answer, so by now a doubled ping would be
    // counted.
    std::printf("pongs=%d ownPings=%d responder=%d\n", pongs, ownPings,
                WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return arrived && pongs == 1 && ownPings == 1 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    std::string role = argc > 1 ? argv[1] : "";
    if (role == "responder")
        return responder();
    if (role == "initiator")
        return initiator(argv[0]);
    std::fprintf(stderr, "usage: notify_peer initiator|responder\n");
    return 2;
}
