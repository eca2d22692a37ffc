/*
 * Runs the options page, where the home screen switch decides whether the page-number row can be
 * used. Reading or writing the switch refreshes addToHomescreen_, and building a cell applies that
 * flag to the page row. Rows are recognised by comparing specifier pointers, so the lookups by ID
 * must yield the same objects the table uses.
 */
#include "settings/QVOptionsController.h"

#include "platform/base/SystemLog.h"
#include "platform/base/ValueConversion.h"
#include "platform/preferences/PSListControllerRegistry.h"

namespace {

const bool registered = PSListControllerRegistry::shared().registerClass(
    "QVOptionsController", [] { return std::make_shared<QVOptionsController>(); });

// Dereferences specifier, so callers check it for null first.
void logValue(const std::shared_ptr<PSSpecifier>& specifier, const base::Value& value) {
    NSLog("specifier:" + specifier->description() + " value:" + value.description());
}

} // namespace

PSListController::Specifiers QVOptionsController::specifiers() {
    if (specifiers_.empty())
        specifiers_ = loadSpecifiersFromPlistName(
            "QVOptionsController", std::static_pointer_cast<PSListController>(shared_from_this()));
    return specifiers_;
}

std::shared_ptr<PSSpecifier> QVOptionsController::addToHomeScreenSpecifer() {
    return specifierForID("addToHomescreen");
}

std::shared_ptr<PSSpecifier> QVOptionsController::selectedHomeScreenSpecifer() {
    return specifierForID("selectedHomeScreenPage");
}

std::shared_ptr<PSTableCell> QVOptionsController::tableViewCellForRowAtIndexPath(PSTableView& tableView,
                                                                                 IndexPath indexPath) {
    auto cell = QVHeaderListController::tableViewCellForRowAtIndexPath(tableView, indexPath);
    if (cell) {
        auto pageRow = selectedHomeScreenSpecifer();
        // Testing pageRow first keeps a cell without a specifier from matching a failed lookup.
        // Other rows are enabled explicitly.
        cell->setCellEnabled(pageRow && cell->specifier() == pageRow ? addToHomescreen_ : true);
    }
    return cell;
}

base::Value QVOptionsController::readPreferenceValue(const std::shared_ptr<PSSpecifier>& specifier) {
    base::Value value = QVHeaderListController::readPreferenceValue(specifier);
    // The null test matters: a missing switch row would otherwise equal a null specifier.
    if (specifier && specifier == addToHomeScreenSpecifer())
        addToHomescreen_ = base::ValueConversion::boolValue(value);
    if (specifier)
        logValue(specifier, value);
    return value;
}

void QVOptionsController::setPreferenceValue(const base::Value& value,
                                             const std::shared_ptr<PSSpecifier>& specifier) {
    // The base handles the value for any row; what follows is for the switch alone.
    QVHeaderListController::setPreferenceValue(value, specifier);
    if (!specifier || specifier != addToHomeScreenSpecifer())
        return;
    // Has to come before the cell update, which builds the cell through a method that reads this
    // flag.
    addToHomescreen_ = base::ValueConversion::boolValue(value);
    setCellForRowAtIndexPath(indexPathForSpecifier(selectedHomeScreenSpecifer()), addToHomescreen_);
    logValue(specifier, value);
}

void QVOptionsController::setCellForRowAtIndexPath(std::optional<IndexPath> indexPath, bool enabled) {
    auto tableView = table();
    // Does nothing when the page row has no index path or the table does not exist yet.
    if (!indexPath || !tableView)
        return;
    if (auto cell = tableViewCellForRowAtIndexPath(*tableView, *indexPath))
        cell->setCellEnabled(enabled);
}
