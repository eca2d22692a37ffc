#pragma once
// While the object lives, SIGTERM, SIGINT and SIGHUP ask the program to end
// as its own quit does: the handler only writes to a pipe, and `quit` runs on
// the main run loop, so the program can lift a finger still down, let the
// loop finish what that changed and write pending settings before it ends,
// instead of dying where it stands. Once one has arrived, and when the object
// goes, the handlers from before are back (in a program that set none, the
// default actions: a second signal ends the process at once). One instance at
// a time; main thread only. SDL must be told to leave these signals alone
// (SDL_HINT_NO_SIGNAL_HANDLERS) before it starts.
#include <csignal>
#include <cstdint>
#include <functional>
#include <iterator>

namespace present {

class TerminationSignals {
  public:
    explicit TerminationSignals(std::function<void()> quit);
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

  private:
    void restore();

    static constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
    std::function<void()> quit_;
    int pipe_[2] = {-1, -1};
    uint64_t source_ = 0;
    struct sigaction previous_[3] = {};
    bool installed_ = false;
};

} // namespace present
