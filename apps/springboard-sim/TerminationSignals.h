#pragma once
// While the object lives, SIGTERM, SIGINT and SIGHUP end the run as Q does: the
// main run loop is told through a pipe (the only thing the handler does) and
// the callback runs there, so the program returns from main and writes what
// is pending (settings a drag was still changing) instead of dying where it
// stands. Once one has arrived the default actions are back, so a second
// signal ends the process at once. One instance at a time; main thread only.
#include <csignal>
#include <cstdint>
#include <functional>
#include <iterator>

namespace sim {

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

} // namespace sim
