#pragma once
// What an app shows: a view controller whose view fills the app's window and
// that the app refreshes once a second while it runs in the foreground.
#include "platform/graphics/Color.h"
#include "platform/ui/ViewController.h"

class SBAppScreen : public ui::ViewController {
  public:
    // Brings the screen up to date (main thread).
    virtual void refresh() = 0;
};
