/*
 * Lets the base controller supply each row's cell, then sets its background to the colour the
 * virtual hook returns for that index path, passing a null cell on as it is.
 */
#include "platform/preferences/QVInfoListController.h"

gfx::Color QVInfoListController::cellsBackgroundColorForRowAtIndexPath(IndexPath) {
    return gfx::Color::white();
}

std::shared_ptr<PSTableCell> QVInfoListController::tableViewCellForRowAtIndexPath(PSTableView& tableView,
                                                                                  IndexPath indexPath) {
    auto cell = PSListController::tableViewCellForRowAtIndexPath(tableView, indexPath);
    if (cell)
        cell->setBackgroundColor(cellsBackgroundColorForRowAtIndexPath(indexPath));
    return cell;
}
