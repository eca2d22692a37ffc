#pragma once
// Where the player lives. The mode only decides the parent of the process-wide
// containerView; the values are the ones the controller stores and the dump
// shows as its "mode".
#include <cstdint>

enum class PresentationMode : int64_t {
    NotShown = 0,   // no parent (the window stays shown, empty)
    HomeScreen = 1, // the root view, laid on page selectedHomePage of homeScreenView
    SystemWide = 2, // the window, above every application
};
