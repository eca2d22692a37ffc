/*
 * Drives the main thread's work from one loop and runs background work on a small thread pool. A
 * pass polls the descriptors, runs a batch of posted tasks and fires due timers; when nothing is
 * left to do, the observers are told and the loop sleeps or moves the virtual clock. Of the loop's
 * own containers only tasks_ is guarded by a mutex, and an eventfd wakes a sleeping poll(), so
 * other threads may post but must not touch timers, sources or observers.
 */
#include "platform/base/RunLoop.h"

#include "platform/base/Clock.h"
#include "platform/base/SystemLog.h"
#include "platform/base/Timer.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <thread>

namespace base {

RunLoop& RunLoop::main() {
    static RunLoop* loop = new RunLoop(); // lives as long as the process, like the phone's
    return *loop;
}

RunLoop::RunLoop() : clock_(std::make_shared<RealClock>()), wakeFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

RunLoop::~RunLoop() {
    if (wakeFd_ >= 0)
        close(wakeFd_);
}

// Fire times already scheduled are absolute and are not converted, so they are compared with the
// new clock as they stand.
void RunLoop::setClock(std::shared_ptr<Clock> clock) {
    clock_ = std::move(clock);
}

double RunLoop::now() const {
    return clock_->now();
}

// The task is queued before the wake-up is written, so a loop that wakes finds it. Several posts
// may share one wake-up, as the eventfd only adds up a counter.
void RunLoop::post(std::function<void()> task) {
    {
        std::lock_guard lock(tasksMutex_);
        tasks_.push_back(std::move(task));
    }
    uint64_t one = 1;
    [[maybe_unused]] auto n = write(wakeFd_, &one, sizeof one);
}

bool RunLoop::hasPendingTasks() const {
    std::lock_guard lock(tasksMutex_);
    return !tasks_.empty();
}

// The batch is swapped out so that tasks run without the lock and can post; what they post waits
// in tasks_ for the next pass.
bool RunLoop::runTasks() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(tasksMutex_);
        batch.swap(tasks_);
    }
    for (auto& task : batch)
        task();
    return !batch.empty();
}

// The sequence number breaks ties: of two timers due at 2.0 with numbers 7 and 8, 7 fires first. A
// repeating timer gets a new number each time, so it goes behind others already set for the same
// time.
void RunLoop::schedule(const std::shared_ptr<Timer>& timer) {
    timer->sequence_ = nextId_++;
    timers_.emplace(std::make_pair(timer->fireTime_, timer->sequence_), timer);
}

// Finds the entry by the key it was stored under, so fireTime_ and sequence_ must not change while
// a timer is scheduled.
void RunLoop::unschedule(const Timer& timer) {
    timers_.erase({timer.fireTime_, timer.sequence_});
}

double RunLoop::nextTimerTime() const {
    return timers_.empty() ? INFINITY : timers_.begin()->first.first;
}

bool RunLoop::runDueTimers() {
    bool ran = false;
    // Read once, so timers due later than t wait for the next pass. A late repeating timer catches
    // up here: with interval 1, due at 5 and t at 8, it fires for 5, 6, 7 and 8.
    const double t = now();
    while (!timers_.empty() && timers_.begin()->first.first <= t) {
        auto timer = timers_.begin()->second;
        timers_.erase(timers_.begin());
        timer->fire();
        ran = true;
    }
    return ran;
}

void RunLoop::notifyObservers() {
    // Observers may add or remove observers, so a copy is walked; one removed meanwhile is
    // skipped, one added waits for the next round.
    auto copy = observers_;
    for (auto& [id, observer] : copy)
        if (observers_.count(id))
            observer();
}

void RunLoop::runUntilIdle() {
    // A bounded number of passes keeps a task that re-posts itself forever from hanging the caller.
    for (int pass = 0; pass < 100000; ++pass) {
        waitForWork(-1); // poll sources without sleeping
        bool did = runTasks();
        did |= runDueTimers();
        // The global queue first: a task that posts back and ends between a look at the
        // main queue and a look at the global one would otherwise find both empty.
        if (!did && !settleGlobalWork() && !hasPendingTasks())
            break;
    }
    notifyObservers();
}

// Answers whether global work was in flight and has finished, so that what it
// posted back runs before the loop calls itself idle.
bool RunLoop::settleGlobalWork() {
    if (!clock_->isVirtual() || GlobalQueue::isIdle()) {
        gaveUpOnGlobalWork_ = false;
        return false;
    }
    // After a timeout the loop does not wait again until the queue has been seen idle, or each
    // idle check would block for the whole timeout.
    if (gaveUpOnGlobalWork_)
        return false;
    if (GlobalQueue::waitUntilIdle(globalWorkTimeout_))
        return true;
    gaveUpOnGlobalWork_ = true;
    log("RunLoop: global queue work still running after " + std::to_string(int(globalWorkTimeout_ * 1000)) +
        " ms; virtual time goes on without it");
    return false;
}

void RunLoop::runUntil(double t) {
    stopped_ = false;
    for (;;) {
        runUntilIdle(); // afterwards nothing is due at now()
        if (stopped_ || now() >= t)
            return;
        // With now at 0, a timer at 3 and t at 5, the clock goes to 3, the timer fires, and the
        // clock then goes to 5.
        double next = std::fmin(nextTimerTime(), t);
        if (clock_->isVirtual())
            static_cast<VirtualClock&>(*clock_).advanceTo(next);
        else
            waitForWork(next);
    }
}

void RunLoop::runFor(double seconds) {
    runUntil(now() + seconds);
}

void RunLoop::run() {
    stopped_ = false;
    while (!stopped_) {
        runUntilIdle();
        if (stopped_)
            break;
        if (clock_->isVirtual()) {
            double next = nextTimerTime();
            if (std::isinf(next) && !hasPendingTasks())
                waitForWork(INFINITY); // only outside input can wake us
            else
                static_cast<VirtualClock&>(*clock_).advanceTo(next);
        } else {
            waitForWork(nextTimerTime());
        }
    }
}

void RunLoop::stop() {
    stopped_ = true;
    uint64_t one = 1;
    [[maybe_unused]] auto n = write(wakeFd_, &one, sizeof one);
}

void RunLoop::waitForWork(double until) {
    std::vector<pollfd> fds;
    std::vector<uint64_t> ids;
    fds.push_back({wakeFd_, POLLIN, 0});
    ids.push_back(0);
    for (auto& [id, source] : sources_) {
        fds.push_back({source.fd, source.events, 0});
        ids.push_back(id);
    }
    // A finite wait is rounded up to whole milliseconds: 0.4 ms left would otherwise become 0 and
    // the loop would spin until the timer is due. Tasks already queued keep the timeout at 0.
    int timeoutMs = 0;
    if (until < 0)
        timeoutMs = 0;
    else if (std::isinf(until))
        timeoutMs = hasPendingTasks() ? 0 : -1;
    else if (!hasPendingTasks())
        timeoutMs = static_cast<int>(std::ceil(std::fmax(0, until - now()) * 1000));
    if (poll(fds.data(), fds.size(), timeoutMs) <= 0)
        return;
    if (fds[0].revents) {
        uint64_t v;
        // Reading resets the counter; left unread, it would make later polls return at once.
        [[maybe_unused]] auto n = read(wakeFd_, &v, sizeof v);
    }
    for (size_t i = 1; i < fds.size(); ++i) {
        if (!fds[i].revents)
            continue;
        auto it = sources_.find(ids[i]);
        if (it == sources_.end())
            continue; // removed by an earlier callback
        // A copy, since the callback may remove its own source and so destroy the stored function
        // while it runs.
        auto callback = it->second.callback;
        callback(fds[i].revents);
    }
}

uint64_t RunLoop::addSource(int fd, short events, std::function<void(short)> callback) {
    uint64_t id = nextId_++;
    sources_[id] = {fd, events, std::move(callback)};
    return id;
}

void RunLoop::removeSource(uint64_t id) {
    sources_.erase(id);
}

uint64_t RunLoop::addBeforeWaitingObserver(std::function<void()> observer) {
    uint64_t id = nextId_++;
    observers_[id] = std::move(observer);
    return id;
}

void RunLoop::removeObserver(uint64_t id) {
    observers_.erase(id);
}

// Timer

std::shared_ptr<Timer> Timer::scheduled(double interval, bool repeats, Handler handler) {
    auto timer = std::shared_ptr<Timer>(new Timer(interval, repeats, std::move(handler)));
    timer->fireTime_ = RunLoop::main().now() + std::fmax(0, interval);
    RunLoop::main().schedule(timer);
    return timer;
}

void Timer::invalidate() {
    if (!valid_)
        return;
    valid_ = false;
    RunLoop::main().unschedule(*this);
    handler_ = nullptr;
}

// The loop has already taken the timer out of its map. A repeating one is put back before the
// handler runs, so that invalidate() inside the handler finds it and takes it out again; self
// keeps the timer alive meanwhile.
void Timer::fire() {
    if (!valid_)
        return;
    auto self = shared_from_this();
    auto handler = handler_; // the handler may invalidate (and so clear) itself
    if (repeats_ && interval_ > 0) {
        fireTime_ += interval_;
        RunLoop::main().schedule(self);
    } else {
        valid_ = false;
    }
    if (handler)
        handler(*this);
    if (!repeats_)
        handler_ = nullptr;
}

// Queues

void MainQueue::async(std::function<void()> task) {
    RunLoop::main().post(std::move(task));
}

void MainQueue::after(double seconds, std::function<void()> task) {
    // The returned pointer can be dropped because timers_ holds the timer until it fires. Unlike
    // async(), this touches the timer map and so belongs on the main thread.
    Timer::scheduled(seconds, false, [task = std::move(task)](Timer&) { task(); });
}

namespace {

constexpr int kBackgroundNice = 10;

// outstanding_ counts a task from queuing until it has run, so idle means none waiting and none
// running: with one task running and one waiting, tasks_ holds 1 and outstanding_ is 2.
class ThreadPool {
  public:
    explicit ThreadPool(unsigned n) {
        for (unsigned i = 0; i < n; ++i)
            std::thread([this] { work(); }).detach();
    }
    void async(std::function<void()> task) {
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
            ++outstanding_;
        }
        wake_.notify_one();
    }
    // Must not be called from a pool task: that task is itself outstanding, so the wait would
    // never end.
    void drain() {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return outstanding_ == 0; });
    }
    bool waitUntilIdle(double seconds) {
        std::unique_lock lock(mutex_);
        return done_.wait_for(lock, std::chrono::duration<double>(seconds),
                              [this] { return outstanding_ == 0; });
    }
    bool isIdle() {
        std::lock_guard lock(mutex_);
        return outstanding_ == 0;
    }

  private:
    void work() {
        // Background work yields to the main thread where they share a core, so a long task
        // (a large cover decoding) does not take the main loop's turns from it.
        [[maybe_unused]] int ignored = setpriority(PRIO_PROCESS, pid_t(gettid()), kBackgroundNice);
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return !tasks_.empty(); });
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            task();
            std::lock_guard lock(mutex_);
            if (--outstanding_ == 0)
                done_.notify_all();
        }
    }
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::deque<std::function<void()>> tasks_;
    unsigned outstanding_ = 0;
};

// Never deleted, since the detached workers use it for as long as the process runs.
ThreadPool& pool() {
    static ThreadPool* p = new ThreadPool(2);
    return *p;
}

class MainQueueHandle final : public Queue {
  public:
    void async(std::function<void()> task) override { MainQueue::async(std::move(task)); }
};
class GlobalQueueHandle final : public Queue {
  public:
    void async(std::function<void()> task) override { GlobalQueue::async(std::move(task)); }
};

} // namespace

void GlobalQueue::async(std::function<void()> task) {
    pool().async(std::move(task));
}
void GlobalQueue::drain() {
    pool().drain();
}
bool GlobalQueue::waitUntilIdle(double seconds) {
    return pool().waitUntilIdle(seconds);
}
bool GlobalQueue::isIdle() {
    return pool().isIdle();
}

Queue& Queue::main() {
    static MainQueueHandle q;
    return q;
}
Queue& Queue::global() {
    static GlobalQueueHandle q;
    return q;
}

} // namespace base
