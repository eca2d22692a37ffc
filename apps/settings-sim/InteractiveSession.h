#pragma once
// The pages in a terminal: Up/Down choose a row (greyed-out rows are passed
// over), Enter opens a link, Space flips a switch, Left/Right step sliders,
// choices and apps, Escape goes back (and quits from the main page), q quits.
#include "SettingsApp.h"

#include <memory>
#include <vector>

class InteractiveSession {
  public:
    explicit InteractiveSession(SettingsApp& app) : app_(app) {}
    int run();

  private:
    enum class Key { None, Up, Down, Left, Right, Enter, Space, Escape, Quit };
    Key readKey() const;
    void draw();
    void moveSelection(int direction);
    void handle(Key key);

    SettingsApp& app_;
    std::vector<std::shared_ptr<PSListController>> stack_;
    size_t selected_ = 0; // among the page's rows, in order
    bool quit_ = false;
};
