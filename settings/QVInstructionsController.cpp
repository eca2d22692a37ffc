/*
 * Shows the instruction rows loaded from a plist, registered by class name like the other pages.
 * The row overrides work together: the label may take as many lines as it needs, and the automatic
 * height lets the row grow with it.
 */
#include "settings/QVInstructionsController.h"

#include "platform/preferences/PSListControllerRegistry.h"

namespace {
const bool registered = PSListControllerRegistry::shared().registerClass(
    "QVInstructionsController", [] { return std::make_shared<QVInstructionsController>(); });
}

PSListController::Specifiers QVInstructionsController::specifiers() {
    // Loads once and keeps the list; an empty result is tried again at the next call.
    // shared_from_this needs an object owned by a shared_ptr, which the factory's make_shared
    // provides.
    if (specifiers_.empty())
        specifiers_ = loadSpecifiersFromPlistName(
            "QVInstructionsController", std::static_pointer_cast<PSListController>(shared_from_this()));
    return specifiers_;
}

gfx::Color QVInstructionsController::cellsBackgroundColorForRowAtIndexPath(IndexPath indexPath) {
    return indexPath.row == 0 ? gfx::Color::white() : gfx::Color::clear();
}

double QVInstructionsController::tableViewHeightForRowAtIndexPath(PSTableView&, IndexPath) {
    return PSTableView::kAutomaticDimension;
}

std::shared_ptr<PSTableCell> QVInstructionsController::tableViewCellForRowAtIndexPath(PSTableView& tableView,
                                                                                      IndexPath indexPath) {
    auto cell = QVInfoListController::tableViewCellForRowAtIndexPath(tableView, indexPath);
    // The base may return no cell, which is passed on as it is. Zero lines means no limit.
    if (cell)
        cell->titleLabel()->setNumberOfLines(0);
    return cell;
}
