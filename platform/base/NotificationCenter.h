#pragma once
// The default notification centre: in-process notifications by name.
//
// Delivery is synchronous, on the posting thread (the main thread in practice),
// in the order observers were added. Observers may add or remove observers
// (themselves included) from inside a handler: an observer removed during a
// delivery is not called afterwards, one added during a delivery first hears
// the next post. Registration and removal are safe from any thread.
#include "platform/base/Value.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace base {

struct Notification {
    std::string name;
    // The sender, for identity only; never owned and only valid during delivery.
    const void* object = nullptr;
    // Null when the poster gave none.
    Value userInfo;
};

class NotificationCenter {
  public:
    using Token = uint64_t;
    using Handler = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();
    NotificationCenter() = default;

    // Observes every notification named `name`, from any sender. The centre
    // keeps the handler (and what it captures) until removeObserver.
    Token addObserver(const std::string& name, Handler handler);
    // Unknown or already removed tokens are ignored.
    void removeObserver(Token token);

    void post(const std::string& name, const Value* userInfo = nullptr, const void* object = nullptr);
    void post(const Notification& notification);

  private:
    struct Observer {
        std::string name;
        std::shared_ptr<Handler> handler;
    };
    bool isRegistered(Token token) const;

    mutable std::mutex mutex_;
    std::map<Token, Observer> observers_; // ordered by token, i.e. by registration
    Token nextToken_ = 1;
};

} // namespace base
