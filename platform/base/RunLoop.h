#pragma once
// The process's one main run loop: queued tasks, timers and file-descriptor
// sources, all run on the main thread.
//
// Ordering: tasks run in the order they were posted (FIFO, also across
// threads); a task posted while tasks run waits for the next turn. Timers fire
// in order of their fire time, FIFO among equal times. Under a VirtualClock
// the loop never sleeps: it jumps the clock to the next due timer.
//
// Under a VirtualClock the loop is idle only once the global queue is too:
// before it calls itself idle (and so before the clock jumps) it waits for
// the global queue's tasks in flight and runs what they posted back. A run is
// then the same on any machine under any load. That wait is bounded by
// globalWorkTimeout() of real time; past it the loop logs one line and goes
// on without the task that overran until the global queue is idle again.
// Under a RealClock nothing waits for the global queue.
//
// Thread safety: post() may be called from any thread (it wakes the loop);
// everything else is main-thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace base {

class Clock;
class Timer;

class RunLoop {
  public:
    static RunLoop& main();

    // The clock every timer, animation and time stamp reads. Defaults to a RealClock.
    void setClock(std::shared_ptr<Clock> clock);
    Clock& clock() const { return *clock_; }
    double now() const;

    // Queues a task for the next turn. Any thread.
    void post(std::function<void()> task);

    // Runs due work without moving a virtual clock or sleeping: queued tasks
    // (and the tasks they queue) and timers due now, until none is left (on a
    // virtual clock also none in flight on the global queue).
    void runUntilIdle();
    // Runs everything due up to time `t` in order, sleeping (real clock) or
    // jumping (virtual clock) between due times, then leaves the clock at t.
    void runUntil(double t);
    void runFor(double seconds);
    // Runs until stop() is called.
    void run();
    void stop();

    // A file descriptor watched for `events` (poll(2) flags); the callback runs on
    // the main thread when it is ready. Answers an id for removeSource.
    uint64_t addSource(int fd, short events, std::function<void(short revents)> callback);
    void removeSource(uint64_t id);

    // Called once per turn after tasks and timers ran, before the loop waits
    // (the renderer redraws here). Answers an id for removeObserver.
    uint64_t addBeforeWaitingObserver(std::function<void()> observer);
    void removeObserver(uint64_t id);

    // Real seconds a virtual-clock loop waits for the global queue to finish
    // what it has in flight (default kGlobalWorkTimeout).
    static constexpr double kGlobalWorkTimeout = 10;
    double globalWorkTimeout() const { return globalWorkTimeout_; }
    void setGlobalWorkTimeout(double seconds) { globalWorkTimeout_ = seconds; }

    // Time of the earliest scheduled timer, or infinity.
    double nextTimerTime() const;
    bool hasPendingTasks() const;

  private:
    friend class Timer;
    RunLoop();
    ~RunLoop();
    void schedule(const std::shared_ptr<Timer>& timer);
    void unschedule(const Timer& timer);
    bool runTasks();
    bool runDueTimers();
    void waitForWork(double until);
    bool settleGlobalWork();
    void notifyObservers();

    std::shared_ptr<Clock> clock_;
    mutable std::mutex tasksMutex_;
    std::vector<std::function<void()>> tasks_;
    std::multimap<std::pair<double, uint64_t>, std::shared_ptr<Timer>> timers_;
    struct Source {
        int fd;
        short events;
        std::function<void(short)> callback;
    };
    std::map<uint64_t, Source> sources_;
    std::map<uint64_t, std::function<void()>> observers_;
    uint64_t nextId_ = 1;
    int wakeFd_ = -1;
    bool stopped_ = false;
    double globalWorkTimeout_ = kGlobalWorkTimeout;
    bool gaveUpOnGlobalWork_ = false;
};

// The main queue in the platform's terms: async runs on the main run loop's
// next turn, after() once after a delay on the run loop's clock.
struct MainQueue {
    static void async(std::function<void()> task);
    static void after(double seconds, std::function<void()> task);
};

// A small pool of background threads, at a lower priority than the main thread
// (nice 10), as the platform's background queues are. Tasks may post back to the main queue.
struct GlobalQueue {
    static void async(std::function<void()> task);
    // Blocks until every task queued so far has finished (tests, shutdown).
    static void drain();
    // Blocks until no task is queued or running, or `seconds` of real time
    // passed; answers whether the queue is idle.
    static bool waitUntilIdle(double seconds);
    static bool isIdle();
};

// A queue handle for the platform calls that take one (media requests, notify).
class Queue {
  public:
    virtual ~Queue() = default;
    virtual void async(std::function<void()> task) = 0;
    static Queue& main();
    static Queue& global();
};

} // namespace base
