#include "platform/notify/NotifyCenter.h"

#include "platform/notify/NotifyBus.h"
#include "platform/notify/notify.h"

namespace notify {

NotifyCenter& NotifyCenter::shared() {
    static NotifyCenter* center = new NotifyCenter(); // lives as long as the process, like its bus link
    return *center;
}

NotifyCenter::NotifyCenter() = default;
NotifyCenter::~NotifyCenter() = default;

void NotifyCenter::connectOnce() {
    if (triedBus_)
        return;
    triedBus_ = true;
    bus_ = NotifyBus::connect([this](const std::string& name) { deliver(name); });
}

bool NotifyCenter::isOnBus() {
    connectOnce();
    return bus_ && bus_->isConnected();
}

uint32_t NotifyCenter::post(const char* name) {
    if (!name || !*name)
        return NOTIFY_STATUS_INVALID_NAME;
    connectOnce();
    std::string text(name);
    // Our own signal comes back from the bus too; NotifyBus drops it, this is the one delivery.
    deliver(text);
    if (bus_)
        bus_->send(text);
    return NOTIFY_STATUS_OK;
}

uint32_t NotifyCenter::registerDispatch(const char* name, int* outToken, base::Queue& queue,
                                        Handler handler) {
    if (!name || !*name)
        return NOTIFY_STATUS_INVALID_NAME;
    if (!outToken || !handler)
        return NOTIFY_STATUS_INVALID_REQUEST;
    connectOnce();
    int token = nextToken_++;
    registrations_[token] = {name, &queue, std::make_shared<Handler>(std::move(handler)),
                             std::make_shared<std::atomic<bool>>(true)};
    *outToken = token;
    return NOTIFY_STATUS_OK;
}

uint32_t NotifyCenter::cancel(int token) {
    auto it = registrations_.find(token);
    if (it == registrations_.end())
        return NOTIFY_STATUS_INVALID_TOKEN;
    it->second.live->store(false);
    registrations_.erase(it);
    return NOTIFY_STATUS_OK;
}

void NotifyCenter::deliver(const std::string& name) {
    auto snapshot = registrations_; // a queue may run the handler at once, and the handler may cancel
    for (auto& [token, registration] : snapshot) {
        if (registration.name != name)
            continue;
        registration.queue->async([token = token, handler = registration.handler, live = registration.live] {
            if (live->load())
                (*handler)(token);
        });
    }
}

} // namespace notify
