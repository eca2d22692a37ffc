#pragma once
// A D-Bus session daemon of a test's (or a measurement's) own, so no player of
// the machine's desktop gets in, and the processes it runs against it.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace testsupport {

struct PrivateSessionBus {
    // Starts the daemon and points DBUS_SESSION_BUS_ADDRESS at it; its pid, or -1.
    static pid_t start() {
        FILE* out = popen("dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1", "r");
        if (!out)
            return -1;
        char address[512] = {}, pid[32] = {};
        const bool read = fgets(address, sizeof address, out) && fgets(pid, sizeof pid, out);
        pclose(out);
        if (!read)
            return -1;
        address[strcspn(address, "\n")] = 0;
        setenv("DBUS_SESSION_BUS_ADDRESS", address, 1);
        return pid_t(atoi(pid));
    }

    // Runs `argv` and waits up to five seconds for it to print "ready" on its
    // stdout; its pid, or -1 when it did not (then it is killed).
    static pid_t startAwaitingReady(const std::vector<std::string>& argv) {
        int out[2];
        if (pipe(out) != 0)
            return -1;
        const pid_t pid = fork();
        if (pid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            std::vector<char*> args;
            for (const std::string& arg : argv)
                args.push_back(const_cast<char*>(arg.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
        close(out[1]);
        pollfd ready{out[0], POLLIN, 0};
        char line[16] = {};
        const bool started = pid > 0 && poll(&ready, 1, 5000) == 1 &&
                             read(out[0], line, sizeof line - 1) > 0 &&
                             std::string(line).rfind("ready", 0) == 0;
        close(out[0]);
        if (!started && pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        return started ? pid : -1;
    }
};

} // namespace testsupport
