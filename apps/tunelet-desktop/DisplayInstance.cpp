/*
 * Keeps one player per display by owning a bus name derived from the display's name. In the
 * running player claim() takes the name and serves two methods; a call that passes the first
 * checks is parked in `requests_` by onMethod() while the bus daemon is asked for the caller's
 * user, and onSenderUser() later answers it and runs the handler. A second program uses handOff()
 * or quit() instead, on a short-lived connection of its own that waits for the reply. Both sides
 * meet only through busName(), so they must compute the same name for the same display.
 */
#include "apps/tunelet-desktop/DisplayInstance.h"

#include "platform/base/SystemLog.h"
#include "platform/notify/BusPump.h"

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <list>
#include <thread>
#include <utility>

namespace desk {

namespace {

constexpr char kBusPrefix[] = "com.vantor.tunelet12.Desktop.x";
// A bus name is at most 255 bytes; a display name that would not fit is named by its hash.
constexpr size_t kMaxEscapedDisplay = 200;
constexpr double kQuitPoll = 0.05;

uint64_t microseconds(double seconds) {
    return uint64_t(seconds * 1e6);
}

// Closes its connection on every way out of a function. claim() keeps the connection by leaving
// null here, which the destructor's call accepts.
struct Bus {
    sd_bus* bus = nullptr;
    ~Bus() { sd_bus_flush_close_unref(bus); }
};

bool openBus(Bus& bus, std::string* why) {
    int r = sd_bus_open_user(&bus.bus);
    if (r < 0) {
        if (why)
            *why = std::strerror(-r);
        return false;
    }
    sd_bus_set_method_call_timeout(bus.bus, microseconds(DisplayInstance::kCallTimeout));
    return true;
}

// A method call to the running player, never starting one through the bus's activation.
DisplayInstance::Answer call(sd_bus* bus, const std::string& name, const char* member,
                             const std::optional<std::string>& player, std::string* why) {
    using Answer = DisplayInstance::Answer;
    sd_bus_message* message = nullptr;
    sd_bus_message* reply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    int r = sd_bus_message_new_method_call(bus, &message, name.c_str(), DisplayInstance::kPath,
                                           DisplayInstance::kInterface, member);
    if (r >= 0)
        r = sd_bus_message_set_auto_start(message, 0);
    // Present always carries a string, possibly empty; Quit passes none, which leaves the body
    // empty as its signature demands.
    if (r >= 0 && player)
        r = sd_bus_message_append(message, "s", player->c_str());
    // Timeout 0 means the connection's own limit, which openBus() set to kCallTimeout.
    if (r >= 0)
        r = sd_bus_call(bus, message, 0, &error, &reply);
    Answer answer = Answer::Done;
    if (r < 0) {
        // Only these two errors say that nobody holds the name; after a timeout or a refusal
        // someone may be there, hence NoAnswer.
        const bool absent =
            sd_bus_error_has_names(&error, SD_BUS_ERROR_SERVICE_UNKNOWN, SD_BUS_ERROR_NAME_HAS_NO_OWNER);
        answer = absent ? Answer::NoneRunning : Answer::NoAnswer;
        if (why)
            *why = error.message ? error.message : std::strerror(-r);
    }
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    sd_bus_message_unref(message);
    return answer;
}

bool hasOwner(sd_bus* bus, const std::string& name) {
    sd_bus_message* reply = nullptr;
    int owned = 0;
    int r = sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                               "NameHasOwner", nullptr, &reply, "s", name.c_str());
    if (r >= 0)
        r = sd_bus_message_read(reply, "b", &owned);
    sd_bus_message_unref(reply);
    return r >= 0 && owned;
}

} // namespace

// A call waiting for the bus daemon to say whose connection sent it.
struct DisplayInstance::Request {
    DisplayInstance* owner;
    // A counted reference: the message must outlive onMethod() to be answered later, and whoever
    // drops the request must unref it.
    sd_bus_message* call;
    bool quit;
    std::string player;
};

std::string DisplayInstance::busName(std::string_view display) {
    // The host part: none, or "unix", is this machine.
    std::string_view host, number = display;
    // The last colon splits, so a host with colons stays in one piece, and the screen is cut from
    // the number alone, leaving dots in a host untouched. "unix:1.0" becomes ":1" and then "_3a1";
    // a name without a colon, such as wayland-0, is all number and gives "_3awayland_2d0".
    if (auto colon = display.rfind(':'); colon != std::string_view::npos) {
        host = display.substr(0, colon);
        number = display.substr(colon + 1);
    }
    if (host == "unix")
        host = {};
    // Screen 0 of display 1 and display 1 are the same server.
    if (auto dot = number.find('.'); dot != std::string_view::npos)
        number = number.substr(0, dot);
    const std::string plain = std::string(host) + ":" + std::string(number);
    std::string escaped;
    for (unsigned char c : plain) {
        // An underscore is escaped as well (_5f), so two different displays cannot end up with the
        // same escaped name.
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            escaped += char(c);
        } else {
            static constexpr char kHex[] = "0123456789abcdef";
            escaped += '_';
            escaped += kHex[c >> 4];
            escaped += kHex[c & 15];
        }
    }
    // The prefix's 30 bytes and 200 more stay under the limit. The hash is taken over the
    // normalised name, so spellings of one display still agree, and "_hash" cannot be mistaken for
    // an escape, as h is no hex digit.
    if (escaped.size() > kMaxEscapedDisplay) {
        // FNV-1a: the same name in every build.
        uint64_t hash = 14695981039346656037ull;
        for (unsigned char c : plain)
            hash = (hash ^ c) * 1099511628211ull;
        escaped = "_hash";
        for (int shift = 60; shift >= 0; shift -= 4)
            escaped += "0123456789abcdef"[(hash >> shift) & 15];
    }
    return kBusPrefix + escaped;
}

DisplayInstance::DisplayInstance() = default;

DisplayInstance::~DisplayInstance() {
    if (pump_)
        pump_->stop();
    // The closing bus calls none of their callbacks back.
    for (const auto& request : requests_)
        sd_bus_message_unref(request->call);
    sd_bus_slot_unref(object_);
    // Flushed so the answer to a Quit reaches its caller.
    sd_bus_flush_close_unref(bus_);
}

DisplayInstance::Claim DisplayInstance::claim(std::string_view display, Handlers handlers, std::string* why) {
    Bus bus;
    if (!openBus(bus, why))
        return Claim::NoBus;
    const std::string name = busName(display);
    // Without flags the request neither queues nor replaces, so a name held elsewhere fails at
    // once with -EEXIST, and `bus` closes on return.
    int r = sd_bus_request_name(bus.bus, name.c_str(), 0);
    if (r == -EEXIST)
        return Claim::Taken;
    // Static because sd-bus goes on using the table as long as the object is registered.
    static const sd_bus_vtable kVtable[] = {
        SD_BUS_VTABLE_START(0),
        // Unprivileged for sd-bus itself, whose own check would ask the bus daemon and wait:
        // the caller's user is checked here, without waiting.
        SD_BUS_METHOD("Present", "s", "", &DisplayInstance::onMethod, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("Quit", "", "", &DisplayInstance::onMethod, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_VTABLE_END,
    };
    if (r >= 0)
        r = sd_bus_add_object_vtable(bus.bus, &object_, kPath, kInterface, kVtable, this);
    if (r < 0) {
        if (why)
            *why = "cannot own " + name + ": " + std::strerror(-r);
        return Claim::NoBus;
    }
    handlers_ = std::move(handlers);
    bus_ = std::exchange(bus.bus, nullptr);
    pump_ = std::make_unique<notify::BusPump>(bus_, [this](const std::string& lost) {
        base::log("tunelet-desktop: lost the session bus (" + lost +
                  "); a second start on this display will not find this one");
    });
    pump_->watch();
    return Claim::Ours;
}

void DisplayInstance::refuseOnce(bool& said, const std::string& line) {
    if (!said)
        base::log("tunelet-desktop: " + line + " (said once)");
    said = true;
}

// A Quit carries no argument, so only Present is read. The checks that need no bus traffic come
// first, and a call that passes them is answered in onSenderUser().
int DisplayInstance::onMethod(sd_bus_message* message, void* userdata, sd_bus_error*) {
    auto* self = static_cast<DisplayInstance*>(userdata);
    const bool quit = sd_bus_message_is_method_call(message, kInterface, "Quit") > 0;
    const char* player = "";
    if (!quit && sd_bus_message_read(message, "s", &player) < 0)
        return sd_bus_reply_method_errorf(message, SD_BUS_ERROR_INVALID_ARGS, "Present takes a player name");
    if (std::strlen(player) > kMaxPlayerName) {
        self->refuseOnce(self->saidLong_, "refused a player name longer than 255 bytes");
        return sd_bus_reply_method_errorf(message, SD_BUS_ERROR_INVALID_ARGS, "player name too long");
    }
    if (self->requests_.size() >= size_t(kMaxPendingChecks)) {
        self->refuseOnce(self->saidBusy_, "refused calls beyond 8 at a time");
        return sd_bus_reply_method_errorf(message, SD_BUS_ERROR_LIMITS_EXCEEDED, "too many calls at once");
    }
    const char* sender = sd_bus_message_get_sender(message);
    if (!sender)
        return sd_bus_reply_method_errorf(message, SD_BUS_ERROR_ACCESS_DENIED, "no sender");
    // The list holds pointers, so the address given to the query stays good when the request is
    // moved into it. `player` points into the message and is copied here.
    auto request = std::make_unique<Request>(Request{self, sd_bus_message_ref(message), quit, player});
    int r = sd_bus_call_method_async(sd_bus_message_get_bus(message), nullptr, "org.freedesktop.DBus",
                                     "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetConnectionUnixUser",
                                     &DisplayInstance::onSenderUser, request.get(), "s", sender);
    if (r < 0) {
        sd_bus_message_unref(request->call);
        return sd_bus_reply_method_errorf(message, SD_BUS_ERROR_FAILED, "cannot check the caller");
    }
    self->requests_.push_back(std::move(request));
    self->pump_->watch();
    return 1; // answered once the caller's user is known
}

int DisplayInstance::onSenderUser(sd_bus_message* reply, void* userdata, sd_bus_error*) {
    auto* request = static_cast<Request*>(userdata);
    DisplayInstance* self = request->owner;
    uint32_t uid = 0;
    const bool known =
        !sd_bus_message_is_method_error(reply, nullptr) && sd_bus_message_read(reply, "u", &uid) > 0;
    // `known` has to come first: uid is still 0 after a failed lookup, which would match a player
    // run by root.
    const bool ours = known && uid == geteuid();
    // Out of the list before anything runs: the handlers may end the program.
    std::unique_ptr<Request> owned;
    for (auto it = self->requests_.begin(); it != self->requests_.end(); ++it)
        if (it->get() == request) {
            // Held in `owned` until the function returns, since `request` is used to its last
            // lines.
            owned = std::move(*it);
            self->requests_.erase(it);
            break;
        }
    if (!ours) {
        self->refuseOnce(self->saidStranger_, "refused a call from another user's connection");
        sd_bus_reply_method_errorf(request->call, SD_BUS_ERROR_ACCESS_DENIED, "not this user's player");
    } else {
        // Answered before the handler runs, because a handler that ends the program would leave
        // the caller waiting. `self` is used again below, so a handler must not destroy this
        // object before it returns.
        sd_bus_reply_method_return(request->call, "");
        if (request->quit) {
            if (self->handlers_.quit)
                self->handlers_.quit();
        } else if (self->handlers_.present) {
            self->handlers_.present(request->player.empty() ? std::nullopt
                                                            : std::optional<std::string>(request->player));
        }
    }
    sd_bus_message_unref(request->call);
    self->pump_->watch();
    return 1;
}

DisplayInstance::Answer DisplayInstance::handOff(std::string_view display,
                                                 const std::optional<std::string>& player, std::string* why) {
    Bus bus;
    if (!openBus(bus, why))
        return Answer::NoBus;
    return call(bus.bus, busName(display), "Present", player.value_or(""), why);
}

DisplayInstance::Answer DisplayInstance::quit(std::string_view display, std::string* why) {
    Bus bus;
    if (!openBus(bus, why))
        return Answer::NoBus;
    const std::string name = busName(display);
    Answer answer = call(bus.bus, name, "Quit", std::nullopt, why);
    if (answer != Answer::Done)
        return answer;
    // It answers first and then ends, letting go of the name last.
    for (double waited = 0; waited < kQuitWait; waited += kQuitPoll) {
        // Asked before each sleep, so a quick exit costs no wait. 10 s in steps of 0.05 s is about
        // 200 tries; time spent in the queries is not counted.
        if (!hasOwner(bus.bus, name))
            return Answer::Done;
        std::this_thread::sleep_for(std::chrono::duration<double>(kQuitPoll));
    }
    if (why)
        *why = "it agreed but is still running after " + std::to_string(int(kQuitWait)) + " s";
    return Answer::NoAnswer;
}

} // namespace desk
