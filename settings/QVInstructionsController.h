#pragma once
// How to use the player: rows of text that wrap whole, the first row of each
// section on white, the others on the page's own background.
#include "platform/preferences/QVInfoListController.h"

class QVInstructionsController : public QVInfoListController {
  public:
    Specifiers specifiers() override;
    gfx::Color cellsBackgroundColorForRowAtIndexPath(IndexPath indexPath) override;
    double tableViewHeightForRowAtIndexPath(PSTableView& tableView, IndexPath indexPath) override;
    std::shared_ptr<PSTableCell> tableViewCellForRowAtIndexPath(PSTableView& tableView,
                                                                IndexPath indexPath) override;
};
