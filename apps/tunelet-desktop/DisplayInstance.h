#pragma once
// One player per session and display. The running player owns a well-known
// name on the session bus made from the display's name (busName()); a
// second start finds it taken, hands its wish over (the player to follow, or
// only "come forward") and ends, and `--quit` asks the running one to end as
// its own quit does.
//
// The running side serves two methods on kPath, interface kInterface:
//   Present(s player)  come forward; a non-empty `player` is followed from now on
//   Quit()             end the program (settings and place written first)
// Only connections of this process's own user are served: the caller's user
// is asked of the bus daemon without waiting (the reply comes through the run
// loop), at most kMaxPendingChecks at a time; calls beyond that, a player name
// longer than kMaxPlayerName bytes and other users get an error reply, each
// kind of refusal said once in the log.
//
// The calling side (handOff(), quit()) runs before any run loop, in a program
// that does nothing else: it waits for the answer, at most kCallTimeout.
//
// Main thread only.
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <systemd/sd-bus.h>

namespace notify {
class BusPump;
}

namespace desk {

class DisplayInstance {
  public:
    static constexpr char kInterface[] = "com.vantor.tunelet12.Desktop";
    static constexpr char kPath[] = "/com/vantor/tunelet12/Desktop";
    static constexpr size_t kMaxPlayerName = 255;
    static constexpr int kMaxPendingChecks = 8;
    static constexpr double kCallTimeout = 5;
    // How long quit() waits for the running player to be gone after it agreed to end.
    static constexpr double kQuitWait = 10;

    // The bus name for a display as DISPLAY names it (":1", ":1.0" and "unix:1" alike):
    // com.vantor.tunelet12.Desktop.x<the display, other than letters and digits hex-escaped>.
    static std::string busName(std::string_view display);

    enum class Claim { Ours, Taken, NoBus };
    struct Handlers {
        std::function<void(const std::optional<std::string>& player)> present;
        std::function<void()> quit;
    };
    DisplayInstance();
    ~DisplayInstance();
    DisplayInstance(const DisplayInstance&) = delete;
    DisplayInstance& operator=(const DisplayInstance&) = delete;
    // Takes the display's name and serves it from the main run loop until destroyed. Taken
    // when another process holds it; NoBus (with the reason in `why`) without a session bus.
    Claim claim(std::string_view display, Handlers handlers, std::string* why);

    enum class Answer { Done, NoneRunning, NoAnswer, NoBus };
    // Asks the player running on `display` to come forward (following `player` when given).
    static Answer handOff(std::string_view display, const std::optional<std::string>& player,
                          std::string* why);
    // Asks it to end, and waits until it has (at most kQuitWait).
    static Answer quit(std::string_view display, std::string* why);

  private:
    struct Request;
    static int onMethod(sd_bus_message* message, void* self, sd_bus_error* error);
    static int onSenderUser(sd_bus_message* reply, void* request, sd_bus_error* error);
    void refuseOnce(bool& said, const std::string& line);

    sd_bus* bus_ = nullptr;
    std::unique_ptr<notify::BusPump> pump_;
    sd_bus_slot* object_ = nullptr;
    Handlers handlers_;
    std::list<std::unique_ptr<Request>> requests_;
    bool saidBusy_ = false, saidLong_ = false, saidStranger_ = false;
};

} // namespace desk
