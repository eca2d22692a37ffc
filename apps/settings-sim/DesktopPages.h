#pragma once
// What of the settings bundle's pages applies on the desktop (settings-sim
// --desktop), where tunelet-desktop floats the player over every window: the
// home screen, the gesture dispatcher's actions and the playing app shown
// inside the player are the phone's. Their rows (the main page's link to the
// dispatcher's page among them) are left out, each with the reason a change
// of it would be told; a section left with no row goes too. The bundle itself
// keeps its pages as the phone shows them.
#include "platform/preferences/PSSpecifier.h"

#include <optional>
#include <string>

class DesktopPages {
  public:
    // Why the row (or page) of this identifier does nothing on the desktop; nothing when it applies.
    static std::optional<std::string> leftOut(const std::string& identifier);
    static bool shows(const PSSpecifier& specifier) { return !leftOut(specifier.identifier()); }
};
