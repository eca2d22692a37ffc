/*
 * Carries a signal from its handler to the main run loop through a non-blocking pipe. The handler
 * writes one byte, and the source on the read end drains the pipe, restores the previous handlers
 * and calls `quit_`. If the pipe cannot be made, no handler is installed.
 */
#include "platform/present/TerminationSignals.h"

#include "platform/base/RunLoop.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace present {

namespace {

volatile sig_atomic_t writeEnd = -1;

void onSignal(int number) {
    unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] auto n = ::write(writeEnd, &byte, 1);
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void()> quit) : quit_(std::move(quit)) {
    if (pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    writeEnd = pipe_[1];
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(kSignals); ++i)
        sigaction(kSignals[i], &action, &previous_[i]);
    installed_ = true;
    source_ = base::RunLoop::main().addSource(pipe_[0], POLLIN, [this](short) {
        unsigned char bytes[16];
        // Bytes left unread would keep the pipe readable and wake the source again.
        while (::read(pipe_[0], bytes, sizeof bytes) > 0) {
        }
        restore();
        if (quit_)
            quit_();
    });
}

TerminationSignals::~TerminationSignals() {
    // Handlers go back before the pipe closes, so that a late signal does not write to a closed
    // descriptor.
    restore();
    if (source_)
        base::RunLoop::main().removeSource(source_);
    for (int fd : pipe_)
        if (fd >= 0)
            close(fd);
    writeEnd = -1;
}

void TerminationSignals::restore() {
    if (!installed_)
        return;
    for (size_t i = 0; i < std::size(kSignals); ++i)
        sigaction(kSignals[i], &previous_[i], nullptr);
    installed_ = false;
}

} // namespace present
