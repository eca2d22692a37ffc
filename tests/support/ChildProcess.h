#pragma once
// Runs a program with arguments (and extra environment) to its end or a time
// limit, capturing its standard output and error apart. A program still running
// at the limit is killed and answers status -1.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace testsupport {

struct ChildResult {
    int status = -1; // exit status, 128 + signal, or -1 when killed at the limit
    std::string out, err;
};

class ChildProcess {
  public:
    // `environment` entries are "NAME=value", set on top of this process's own;
    // a bare "NAME" takes the variable away.
    ChildProcess(std::vector<std::string> argv, std::vector<std::string> environment = {})
        : argv_(std::move(argv)), environment_(std::move(environment)) {}

    // Starts the program; false when it cannot be started.
    bool start() {
        int out[2], err[2];
        if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
            return false;
        pid_ = fork();
        if (pid_ < 0)
            return false;
        if (pid_ == 0) {
            dup2(out[1], STDOUT_FILENO);
            dup2(err[1], STDERR_FILENO);
            int devnull = open("/dev/null", O_RDONLY);
            dup2(devnull, STDIN_FILENO);
            for (auto& entry : environment_)
                putenv(entry.data());
            std::vector<char*> args;
            for (auto& a : argv_)
                args.push_back(a.data());
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
        close(out[1]);
        close(err[1]);
        outFd_ = out[0];
        errFd_ = err[0];
        return true;
    }

    // Reads both streams until `text` shows on either, the program ends or the limit passes.
    bool waitForOutput(const std::string& text, double seconds) {
        return pump(seconds, [&] {
            return result_.out.find(text) != std::string::npos || result_.err.find(text) != std::string::npos;
        });
    }

    void signal(int number) {
        if (pid_ > 0)
            kill(pid_, number);
    }

    // Reads to the end of both streams (or the limit) and reaps the program.
    ChildResult finish(double seconds) {
        bool ended = pump(seconds, [] { return false; });
        if (!ended && pid_ > 0)
            kill(pid_, SIGKILL);
        int status = 0;
        if (pid_ > 0 && waitpid(pid_, &status, 0) == pid_)
            result_.status = !ended ? -1 : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        pid_ = -1;
        return result_;
    }

    ~ChildProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        closeAll();
    }

    static ChildResult run(std::vector<std::string> argv, std::vector<std::string> environment = {},
                           double seconds = 60) {
        ChildProcess child(std::move(argv), std::move(environment));
        if (!child.start())
            return {};
        return child.finish(seconds);
    }

  private:
    // True when both streams ended (the program is done with them) or `done` holds.
    template <class Done> bool pump(double seconds, Done done) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (outFd_ >= 0 || errFd_ >= 0) {
            if (done())
                return true;
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            pollfd fds[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
            if (poll(fds, 2, int(left.count())) <= 0)
                continue;
            readFrom(outFd_, fds[0].revents, result_.out);
            readFrom(errFd_, fds[1].revents, result_.err);
        }
        return true;
    }

    static void readFrom(int& fd, short revents, std::string& into) {
        if (fd < 0 || !(revents & (POLLIN | POLLHUP | POLLERR)))
            return;
        char buffer[4096];
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer, size_t(n));
        } else {
            close(fd);
            fd = -1;
        }
    }

    void closeAll() {
        for (int* fd : {&outFd_, &errFd_})
            if (*fd >= 0) {
                close(*fd);
                *fd = -1;
            }
    }

    std::vector<std::string> argv_, environment_;
    pid_t pid_ = -1;
    int outFd_ = -1, errFd_ = -1;
    ChildResult result_;
};

} // namespace testsupport
