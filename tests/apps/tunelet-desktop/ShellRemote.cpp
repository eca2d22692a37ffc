// shell-remote: takes screenshots of a GNOME Shell session and drives its pointer and keyboard,
// as standard input says, over the session bus named by DBUS_SESSION_BUS_ADDRESS, until input
// closes. A headless GNOME Shell has no input devices and no screen to grab: its own D-Bus
// interfaces are the way in. The screenshot interface answers only the shell's own screenshot
// tool, so this takes that tool's bus name first. Input goes through a remote desktop session,
// which feeds mutter's seat as a device would: mutter then routes it to the window under the
// pointer, XWayland's included. Motion is relative (absolute motion needs a screen cast stream
// and so PipeWire); a large move up and left first puts the pointer at the screen's corner.
// Lines (BUTTON is the evdev code: 272 left; KEY an evdev key code: 125 left Super):
//   shot PATH         a screenshot of the whole screen, without the cursor, into PATH (a PNG)
//   move DX DY        relative motion, in the screen's pixels
//   press BUTTON      release BUTTON
//   key KEY           a key pressed and released
// Prints "ready" once it has the tool's name and a started session, "ok" after each line once
// the shell has taken it, "failed" (and why, on standard error) when the shell refused it. Exit
// status 1 when the bus or the shell is missing, 2 on a line it does not understand.
#include <systemd/sd-bus.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr const char* kMutter = "org.gnome.Mutter.RemoteDesktop";
constexpr const char* kSession = "org.gnome.Mutter.RemoteDesktop.Session";

class Remote {
  public:
    ~Remote() {
        if (!session_.empty())
            call(kSession, "Stop", "");
        sd_bus_flush_close_unref(bus_);
    }

    bool open() {
        if (sd_bus_open_user(&bus_) < 0) {
            std::fprintf(stderr, "shell-remote: no session bus\n");
            return false;
        }
        if (int r = sd_bus_request_name(bus_, "org.gnome.Screenshot", 0); r < 0) {
            std::fprintf(stderr, "shell-remote: cannot take the screenshot tool's name: %s\n",
                         std::strerror(-r));
            return false;
        }
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        const char* path = nullptr;
        int r = sd_bus_call_method(bus_, kMutter, "/org/gnome/Mutter/RemoteDesktop", kMutter, "CreateSession",
                                   &error, &reply, "");
        if (r >= 0)
            r = sd_bus_message_read(reply, "o", &path);
        if (r >= 0)
            session_ = path;
        sd_bus_message_unref(reply);
        if (r < 0)
            return report("CreateSession", error, r);
        sd_bus_error_free(&error);
        return call(kSession, "Start", "");
    }

    // One line of input; false when the shell refused it.
    bool run(const char* line, bool& understood) {
        char path[4096];
        double dx = 0, dy = 0;
        int code = 0;
        understood = true;
        if (std::sscanf(line, "shot %4095s", path) == 1)
            return shot(path);
        if (std::sscanf(line, "move %lf %lf", &dx, &dy) == 2)
            return call(kSession, "NotifyPointerMotionRelative", "dd", dx, dy);
        if (std::sscanf(line, "press %d", &code) == 1)
            return call(kSession, "NotifyPointerButton", "ib", code, 1);
        if (std::sscanf(line, "release %d", &code) == 1)
            return call(kSession, "NotifyPointerButton", "ib", code, 0);
        if (std::sscanf(line, "key %d", &code) == 1)
            return call(kSession, "NotifyKeyboardKeycode", "ub", code, 1) &&
                   call(kSession, "NotifyKeyboardKeycode", "ub", code, 0);
        understood = false;
        return false;
    }

  private:
    bool shot(const char* path) {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        int success = 0;
        int r =
            sd_bus_call_method(bus_, "org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot",
                               "org.gnome.Shell.Screenshot", "Screenshot", &error, &reply, "bbs", 0, 0, path);
        if (r >= 0)
            r = sd_bus_message_read(reply, "b", &success);
        sd_bus_message_unref(reply);
        if (r < 0)
            return report("Screenshot", error, r);
        sd_bus_error_free(&error);
        if (!success)
            std::fprintf(stderr, "shell-remote: the shell took no screenshot into %s\n", path);
        return success;
    }

    template <typename... Args>
    bool call(const char* interface, const char* method, const char* types, Args... args) {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        int r = sd_bus_call_method(bus_, kMutter, session_.c_str(), interface, method, &error, nullptr, types,
                                   args...);
        if (r < 0)
            return report(method, error, r);
        sd_bus_error_free(&error);
        return true;
    }

    static bool report(const char* method, sd_bus_error& error, int r) {
        std::fprintf(stderr, "shell-remote: %s: %s\n", method,
                     error.message ? error.message : std::strerror(-r));
        sd_bus_error_free(&error);
        return false;
    }

    sd_bus* bus_ = nullptr;
    std::string session_;
};

} // namespace

int main() {
    Remote remote;
    if (!remote.open())
        return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    char line[4200];
    while (std::fgets(line, sizeof line, stdin)) {
        bool understood = true;
        bool done = remote.run(line, understood);
        if (!understood) {
            std::fprintf(stderr, "shell-remote: cannot read: %s", line);
            return 2;
        }
        std::printf(done ? "ok\n" : "failed\n");
        std::fflush(stdout);
    }
    return 0;
}
