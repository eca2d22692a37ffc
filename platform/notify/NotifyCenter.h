#pragma once
// The registrations behind notify.h and their delivery, in-process and from
// the session bus. Main thread only; handlers run on their own queues.
#include "platform/base/RunLoop.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace notify {

class NotifyBus;

class NotifyCenter {
  public:
    using Handler = std::function<void(int token)>;
    static NotifyCenter& shared();

    uint32_t post(const char* name);
    uint32_t registerDispatch(const char* name, int* outToken, base::Queue& queue, Handler handler);
    uint32_t cancel(int token);

    // Whether posts travel over the session bus. The first use of the centre
    // tries to connect, once per process.
    bool isOnBus();

  private:
    NotifyCenter();
    ~NotifyCenter();
    void connectOnce();
    void deliver(const std::string& name);

    struct Registration {
        std::string name;
        base::Queue* queue;
        std::shared_ptr<Handler> handler;
        std::shared_ptr<std::atomic<bool>> live;
    };
    std::map<int, Registration> registrations_;
    int nextToken_ = 1;
    bool triedBus_ = false;
    std::unique_ptr<NotifyBus> bus_;
};

} // namespace notify
