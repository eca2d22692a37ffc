#pragma once
// A plain app's screen: its name on its own colour and how many seconds it
// has spent in the foreground, so a frozen (backgrounded) screen shows.
#include "platform/springboard/SBAppScreen.h"

#include <string>

namespace ui {
class Label;
}

class SBSimpleAppScreen : public SBAppScreen {
  public:
    SBSimpleAppScreen(std::string title, gfx::Color background);
    void loadView() override;
    void refresh() override;

  private:
    std::string title_;
    gfx::Color background_;
    std::shared_ptr<ui::Label> counter_;
    uint64_t seconds_ = 0;
};
