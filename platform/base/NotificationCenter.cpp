#include "platform/base/NotificationCenter.h"

#include <vector>

namespace base {

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter* center = new NotificationCenter(); // lives as long as the process
    return *center;
}

NotificationCenter::Token NotificationCenter::addObserver(const std::string& name, Handler handler) {
    std::lock_guard lock(mutex_);
    Token token = nextToken_++;
    observers_.emplace(token, Observer{name, std::make_shared<Handler>(std::move(handler))});
    return token;
}

void NotificationCenter::removeObserver(Token token) {
    std::lock_guard lock(mutex_);
    observers_.erase(token);
}

bool NotificationCenter::isRegistered(Token token) const {
    std::lock_guard lock(mutex_);
    return observers_.count(token) != 0;
}

void NotificationCenter::post(const std::string& name, const Value* userInfo, const void* object) {
    post(Notification{name, object, userInfo ? *userInfo : Value()});
}

void NotificationCenter::post(const Notification& notification) {
    // Handlers run without the lock and may change the observer table, so
    // deliver from a snapshot; the shared handler stays alive even when its
    // observer removes itself mid-call.
    std::vector<std::pair<Token, std::shared_ptr<Handler>>> targets;
    {
        std::lock_guard lock(mutex_);
        for (auto& [token, observer] : observers_)
            if (observer.name == notification.name)
                targets.emplace_back(token, observer.handler);
    }
    for (auto& [token, handler] : targets)
        if (isRegistered(token))
            (*handler)(notification);
}

} // namespace base
