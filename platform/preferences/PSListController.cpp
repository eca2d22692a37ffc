/*
 * Backs a settings table with a flat list of specifiers. The list is cut into sections at its
 * group entries, and the table's questions about counts, titles and cells are answered from that
 * cut, made afresh on each call, so index paths hold only while specifiers() answers the same
 * list. A user's change goes through the specifier's setter and then to the visible cell; the
 * default storage writes to the specifier's domain and announces the change.
 */
#include "platform/preferences/PSListController.h"

#include "platform/base/DeviceRoot.h"
#include "platform/base/PropertyList.h"
#include "platform/base/SystemLog.h"
#include "platform/base/UserDefaults.h"
#include "platform/notify/notify.h"
#include "platform/preferences/PSListControllerRegistry.h"
#include "platform/ui/Screen.h"

PSListController::Specifiers
PSListController::loadSpecifiersFromPlistName(const std::string& name,
                                              const std::shared_ptr<PSListController>& target) {
    Specifiers result;
    // Each step needs the one before: the bundle gives a device path, that resolves to a host
    // path, and the file there is parsed. A failure at any of them ends in the same log line and
    // an empty result.
    std::optional<std::string> phonePath = bundle_ ? bundle_->pathForResource(name, "plist") : std::nullopt;
    auto hostPath = phonePath ? base::DeviceRoot::resolve(*phonePath) : std::nullopt;
    std::optional<base::Value> list = hostPath ? base::PropertyList::readFile(*hostPath) : std::nullopt;
    if (!list) {
        base::log("PSListController: no specifier list '" + name + "'");
        return result;
    }
    // Titles are taken before the items are checked, so a list without items still names its page.
    // An absent title leaves the earlier value in place.
    if (const base::Value* title = list->find("title"); title && title->asString())
        listTitle_ = *title->asString();
    if (const base::Value* subtitle = list->find("subtitle"); subtitle && subtitle->asString())
        listSubtitle_ = *subtitle->asString();
    const base::Value* items = list->find("items");
    if (!items || !items->asArray()) {
        base::log("PSListController: specifier list '" + name + "' has no items");
        return result;
    }
    for (const base::Value& entry : *items->asArray())
        if (auto specifier = PSSpecifier::fromPropertyList(entry, target))
            result.push_back(std::move(specifier));
    return result;
}

std::string PSListController::title() const {
    if (!listTitle_.empty() || !specifier_)
        return listTitle_;
    return specifier_->name();
}

// The first match wins when identifiers repeat; no match answers null.
std::shared_ptr<PSSpecifier> PSListController::specifierForID(const std::string& identifier) {
    for (const auto& specifier : specifiers())
        if (specifier->identifier() == identifier)
            return specifier;
    return nullptr;
}

// A group opens a section and the rows after it join that section. Rows ahead of the first group
// get a section with a null group, so A, group G, B, C, group H becomes (null: A), (G: B, C), (H:
// no rows).
std::vector<PSListController::Section> PSListController::sections() {
    std::vector<Section> result;
    for (const auto& specifier : specifiers()) {
        if (specifier->cellType() == PSCellType::Group) {
            result.push_back({specifier, {}});
            continue;
        }
        if (result.empty())
            result.push_back({nullptr, {}});
        result.back().rows.push_back(specifier);
    }
    return result;
}

// In the list A, group G, B, C, the row C answers section 1, row 1, because A alone fills section
// 0.
std::optional<IndexPath>
PSListController::indexPathForSpecifier(const std::shared_ptr<PSSpecifier>& specifier) {
    if (!specifier)
        return std::nullopt;
    std::vector<Section> all = sections();
    for (size_t s = 0; s < all.size(); ++s)
        for (size_t r = 0; r < all[s].rows.size(); ++r)
            if (all[s].rows[r] == specifier)
                return IndexPath{int64_t(s), int64_t(r)};
    return std::nullopt;
}

// The reverse of indexPathForSpecifier. Signs are checked before the casts to size_t, and a path
// outside the table answers null.
std::shared_ptr<PSSpecifier> PSListController::specifierAtIndexPath(IndexPath indexPath) {
    std::vector<Section> all = sections();
    if (indexPath.section < 0 || size_t(indexPath.section) >= all.size())
        return nullptr;
    const Specifiers& rows = all[size_t(indexPath.section)].rows;
    if (indexPath.row < 0 || size_t(indexPath.row) >= rows.size())
        return nullptr;
    return rows[size_t(indexPath.row)];
}

base::Value PSListController::readPreferenceValue(const std::shared_ptr<PSSpecifier>& specifier) {
    if (!specifier)
        return {};
    std::string key = specifier->key(), domain = specifier->defaultsDomain();
    // A missing key, domain, store or stored object all fall through to the default.
    if (!key.empty() && !domain.empty())
        if (auto store = base::UserDefaults::initWithSuiteName(domain))
            if (auto stored = store->objectForKey(key))
                return *stored;
    return specifier->defaultValue().value_or(base::Value());
}

void PSListController::setPreferenceValue(const base::Value& value,
                                          const std::shared_ptr<PSSpecifier>& specifier) {
    if (!specifier)
        return;
    std::string key = specifier->key(), domain = specifier->defaultsDomain();
    if (key.empty() || domain.empty()) {
        base::log("PSListController: " + specifier->description() + " names no key or domain; not stored");
        return;
    }
    auto store = base::UserDefaults::initWithSuiteName(domain);
    if (!store)
        return;
    store->setObject(key, value);
    // False means the change is not in the file yet, which decides below when the notification
    // goes out.
    bool written = store->synchronize();
    // The name is held as a local string and captured by copy, so a delayed post does not depend
    // on this page or the specifier still existing.
    std::string notification = specifier->postNotification();
    if (notification.empty())
        return;
    // Readers go to the file when told; while the write waits for a lock
    // another process holds, the telling waits with it.
    if (written)
        notify_post(notification.c_str());
    else
        store->afterPendingWritesLand([notification] { notify_post(notification.c_str()); });
}

void PSListController::applyValue(const std::shared_ptr<PSSpecifier>& specifier, const base::Value& value) {
    if (!specifier)
        return;
    specifier->performSetterWithValue(value);
    // Looked up after the setter has run, so the position matches the list as the setter left it.
    // Before loadView, or when the row has no cell, only the setter takes effect.
    auto indexPath = indexPathForSpecifier(specifier);
    if (table_ && indexPath)
        if (auto cell = table_->cellForRowAtIndexPath(*indexPath))
            cell->setValue(value);
}

// The new page gets its bundle and opening link before it is handed out: its list is found through
// the bundle, and its title falls back to the link's name.
std::shared_ptr<PSListController>
PSListController::controllerForSpecifier(const std::shared_ptr<PSSpecifier>& specifier) const {
    if (!specifier || specifier->cellType() != PSCellType::Link)
        return nullptr;
    auto controller = PSListControllerRegistry::shared().make(specifier->detailClassName());
    if (!controller) {
        base::log("PSListController: no page class '" + specifier->detailClassName() + "'");
        return nullptr;
    }
    controller->setBundle(bundle_);
    controller->setSpecifier(specifier);
    return controller;
}

std::shared_ptr<PSTableCell> PSListController::tableViewCellForRowAtIndexPath(PSTableView& tableView,
                                                                              IndexPath indexPath) {
    auto specifier = specifierAtIndexPath(indexPath);
    if (!specifier)
        return nullptr;
    auto cell = tableView.cellForRowAtIndexPath(indexPath);
    // A cell is kept only while it belongs to the same specifier; if the list has shifted, the
    // cell at this position may stand for another row and is replaced.
    if (!cell || cell->specifier() != specifier)
        cell = std::make_shared<PSTableCell>(specifier);
    cell->refreshCellContentsWithSpecifier();
    return cell;
}

double PSListController::tableViewHeightForRowAtIndexPath(PSTableView&, IndexPath) {
    return PSTableCell::kRowHeight;
}

int64_t PSListController::numberOfSectionsInTableView(PSTableView&) {
    return int64_t(sections().size());
}

// A section outside the table counts as having no rows.
int64_t PSListController::tableViewNumberOfRowsInSection(PSTableView&, int64_t section) {
    std::vector<Section> all = sections();
    return section >= 0 && size_t(section) < all.size() ? int64_t(all[size_t(section)].rows.size()) : 0;
}

// Rows ahead of the first group have no group to name them, so their header is empty, as is that
// of a section that does not exist.
std::string PSListController::tableViewTitleForHeaderInSection(PSTableView&, int64_t section) {
    std::vector<Section> all = sections();
    if (section < 0 || size_t(section) >= all.size() || !all[size_t(section)].group)
        return {};
    return all[size_t(section)].group->name();
}

std::string PSListController::tableViewTitleForFooterInSection(PSTableView&, int64_t section) {
    std::vector<Section> all = sections();
    if (section < 0 || size_t(section) >= all.size() || !all[size_t(section)].group)
        return {};
    // The footer comes from the group's own "footerText" property, under the same conditions as
    // the header.
    return all[size_t(section)].group->stringProperty("footerText");
}

void PSListController::loadView() {
    table_ = std::make_shared<PSTableView>(ui::Screen::main().bounds());
    setView(table_);
    // shared_from_this() needs the page to be owned by a shared_ptr already. The data source and
    // header are set before reloadData(), so the first load has both.
    table_->setDataSource(std::static_pointer_cast<PSListController>(shared_from_this()));
    table_->setTableHeaderView(makeTableHeaderView());
    table_->reloadData();
}
