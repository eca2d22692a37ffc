#pragma once
// What each key and mouse action of the window does, in the order a person
// uses them: touches first, then the music, the volume, the dispatcher's
// actions, the hardware buttons, and the window's own keys. The terminal's
// legend and the help overlay (?) are both made from this one table.
#include <string>
#include <vector>

namespace sim {

class KeyLegend {
  public:
    struct Entry {
        const char* keys;
        const char* effect;
    };
    static const std::vector<Entry>& entries();

    // Printed when the window opens: one "KEYS  effect" line per entry.
    static std::string terminalText();
    // The overlay's lines, "KEYS: effect".
    static std::string overlayText();
};

} // namespace sim
