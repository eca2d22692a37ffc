#pragma once
// A page of information rows whose backgrounds its subclass chooses:
// every row's cell takes cellsBackgroundColorForRowAtIndexPath. Main thread only.
#include "platform/graphics/Color.h"
#include "platform/preferences/PSListController.h"

class QVInfoListController : public PSListController {
  public:
    // White unless a subclass says otherwise.
    virtual gfx::Color cellsBackgroundColorForRowAtIndexPath(IndexPath indexPath);

    std::shared_ptr<PSTableCell> tableViewCellForRowAtIndexPath(PSTableView& tableView,
                                                                IndexPath indexPath) override;
};
