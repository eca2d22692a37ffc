#pragma once
// A page with a header above its rows: the page's title in large type and,
// when the list gives one, its "subtitle" beneath. Main thread only.
#include "platform/preferences/PSListController.h"

class QVHeaderListController : public PSListController {
  public:
    // The header shown, once the view is loaded.
    std::shared_ptr<ui::Label> headerLabel() const { return headerLabel_; }

  protected:
    std::shared_ptr<ui::View> makeTableHeaderView() override;

  private:
    std::shared_ptr<ui::Label> headerLabel_;
};
