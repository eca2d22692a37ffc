/*
 * Holds the help text and turns the argument list into an Options value. parse() walks the list
 * once from left to right, setting a field for each argument it knows, and returns either the
 * filled value or, at the first argument it cannot accept, one line saying why. It acts on nothing
 * itself: help, version, quit and autostart are only recorded, and combinations of them are not
 * judged here. The text and the parser are separate, so an option added to one has to be added to
 * the other by hand.
 */
#include "apps/tunelet-desktop/Options.h"

namespace desk {

// One literal in many pieces, which the compiler joins, so every line needs its own \n. The sizes,
// key names and option spellings are typed in, not taken from the code that uses them, and have to
// be changed along with it.
std::string Options::usage() {
    return "usage: tunelet-desktop [--display NAME] [--player NAME] [--device-root DIR]\n"
           "       tunelet-desktop --quit\n"
           "       tunelet-desktop --autostart on|off\n"
           "\n"
           "The Tunelet12 player floating over your desktop: a small square, always on top and out of the\n"
           "taskbar, showing what an MPRIS player (mpv with mpv-mpris, VLC, a browser, ...) plays on this\n"
           "session's D-Bus, with the colours of its artwork. It follows the player that most recently\n"
           "started playing, or the one --player names; its name shows on the player when it changes.\n"
           "\n"
           "Mouse (on the player):\n"
           "  click                      play or pause\n"
           "  quick flick left / right   next / previous song\n"
           "  flick up / down            open / close the details (title, artist, times, volume)\n"
           "  drag                       move the player (kept on the screen, remembered)\n"
           "  double click               shrink to the small grabber, and back\n"
           "  wheel                      the followed player's volume, 1/16 a notch\n"
           "  Ctrl + wheel               scale it (0.75 to 1.25 times, remembered)\n"
           "  middle button              follow the next player, and after the last the usual one\n"
           "  long press, right button   bring the playing program's window to the front (when it can);\n"
           "                             with nothing playing, start the settings' default app (a desktop\n"
           "                             entry; \"Default audio player\" starts your default audio player)\n"
           "\n"
           "Touch screen and touchpad (on the player):\n"
           "  fingers                    each one a finger, as the click, flicks and drag above; two pinch\n"
           "                             to scale it\n"
           "  touchpad pinch             scale it, as two fingers would (X servers with XInput 2.4's\n"
           "                             gestures, Xorg 21.1 and later; Wayland)\n"
           "\n"
           "Settings live in $XDG_CONFIG_HOME/tunelet12 (~/.config/tunelet12); change them while it runs\n"
           "with `settings-sim --desktop`, which offers only what applies here (no home screen: the player\n"
           "is always shown over the desktop).\n"
           "\n"
           "On a dense screen it keeps its size in points, drawn at the screen's density: GDK_SCALE, else\n"
           "Xft.dpi in the X resources (192 is twice), else the monitor's size in millimetres.\n"
           "\n"
           "Keys (while the player has the keyboard, after a click on it):\n"
           "  Tab                        follow the next player, as the middle button\n"
           "  Q, Escape                  quit (as the window manager's close and --quit do)\n"
           "\n"
           "One player per session and display: starting it again while it runs brings the running one\n"
           "forward (following the --player given, if any), says so in one line and exits with status 0.\n"
           "\n"
           "Options:\n"
           "  --display NAME     show the player on that display (as SDL names it) and remember it; a\n"
           "                     display that is gone brings the player to the primary one\n"
           "  --player NAME      follow that MPRIS player while it is on the bus: its bus name (the part\n"
           "                     after org.mpris.MediaPlayer2.), app name (mpv) or Identity\n"
           "  --quit             end the player running on this display as its own quit does (place and\n"
           "                     settings written); status 0 once it has ended, 1 when none runs\n"
           "  --device-root DIR  use DIR as the device instead of the user's own\n"
           "  --autostart on|off start it with your desktop session, or no longer: writes or removes\n"
           "                     your own entry, $XDG_CONFIG_HOME/autostart/com.vantor.Tunelet12.desktop\n"
           "  --help             this text\n"
           "  --version          the version\n"
           "\n"
           "Needs a Wayland compositor with the layer shell (sway, KWin, Hyprland, labwc, phoc...) or an\n"
           "X11 display (XWayland elsewhere under Wayland), and a D-Bus session bus; without either it says\n"
           "so in one line and exits with status 1. Ends with Q or Escape, the window manager's close,\n"
           "--quit, Ctrl+C, SIGTERM or SIGHUP; a drag or pinch in progress ends there and its place or size\n"
           "is kept.\n";
}

// `args` must not contain the program's name: reading starts at index 0, and a plain word there is
// refused as unknown. An empty list is valid and gives the defaults.
std::variant<Options, std::string> Options::parse(const std::vector<std::string>& args) {
    Options o;
    // An index rather than a range loop, because an option with a value also consumes the next
    // argument. For --player mpv the option is at 0, ++i moves to 1 for the value, and the loop
    // goes on at 2.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Help does not stop the reading, so a bad argument after it still gives an error.
        if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--version") {
            o.version = true;
        } else if (arg == "--autostart") {
            // The length is tested first, so a closing --autostart never reads past the end. Only
            // the exact words on and off pass, which is why comparing with "on" alone is enough
            // below.
            if (i + 1 >= args.size() || (args[i + 1] != "on" && args[i + 1] != "off"))
                return "--autostart takes on or off";
            o.autostart = args[++i] == "on";
        } else if (arg == "--quit") {
            o.quit = true;
        } else if (arg == "--display" || arg == "--device-root" || arg == "--player") {
            // Any value that is not empty is taken, even one that looks like an option: --player
            // --quit names a player "--quit" and does not quit. When an option is repeated, the
            // later value replaces the earlier.
            if (i + 1 >= args.size() || args[i + 1].empty())
                return arg + " needs a value";
            if (arg == "--display")
                o.display = args[++i];
            else if (arg == "--player")
                o.player = args[++i];
            else
                o.deviceRoot = args[++i];
        } else {
            // The --name=value form ends here too: --player=mpv matches no option as a whole
            // string.
            return "unknown argument " + arg + " (see --help)";
        }
    }
    return o;
}

} // namespace desk
