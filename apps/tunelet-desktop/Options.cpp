#include "apps/tunelet-desktop/Options.h"

namespace desk {

std::string Options::usage() {
    return "usage: tunelet-desktop [--display NAME] [--device-root DIR]\n"
           "\n"
           "The Tunelet12 player floating over your desktop: a small square, always on top and out of the\n"
           "taskbar, showing what an MPRIS player (mpv with mpv-mpris, VLC, a browser, ...) plays on this\n"
           "session's D-Bus, with the colours of its artwork. It follows the player that most recently\n"
           "started playing.\n"
           "\n"
           "Mouse (on the player):\n"
           "  click                      play or pause\n"
           "  quick flick left / right   next / previous song\n"
           "  flick up / down            open / close the details (title, artist, times, volume)\n"
           "  drag                       move the player (kept on the screen, remembered)\n"
           "  double click               shrink to the small grabber, and back\n"
           "  Ctrl + wheel               scale it (0.75 to 1.25 times, remembered)\n"
           "  long press, right button   bring the playing program's window to the front (when it can);\n"
           "                             with nothing playing, start the settings' default app (a desktop\n"
           "                             entry id; the phone's default, com.apple.Music, starts the\n"
           "                             desktop's default audio player)\n"
           "\n"
           "Settings live in $XDG_CONFIG_HOME/tunelet12 (~/.config/tunelet12); change them while it runs\n"
           "with `settings-sim --desktop`. The home-screen switch and page have no meaning here: the player\n"
           "is always shown over the desktop.\n"
           "\n"
           "Options:\n"
           "  --display NAME     show the player on that display (as SDL names it) and remember it; a\n"
           "                     display that is gone brings the player to the primary one\n"
           "  --device-root DIR  use DIR as the device instead of the user's own\n"
           "  --help             this text\n"
           "\n"
           "Needs an X11 display (XWayland under Wayland) and a D-Bus session bus; without either it says\n"
           "so in one line and exits with status 1. Ends with Ctrl+C, SIGTERM or SIGHUP; a drag or pinch in\n"
           "progress ends there and its place or size is kept.\n";
}

std::variant<Options, std::string> Options::parse(const std::vector<std::string>& args) {
    Options o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--display" || arg == "--device-root") {
            if (i + 1 >= args.size() || args[i + 1].empty())
                return arg + " needs a value";
            if (arg == "--display")
                o.display = args[++i];
            else
                o.deviceRoot = args[++i];
        } else {
            return "unknown argument " + arg + " (see --help)";
        }
    }
    return o;
}

} // namespace desk
