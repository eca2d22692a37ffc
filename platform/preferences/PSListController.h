#pragma once
// A settings page: a list of specifiers shown as a table of sections and rows.
//
// The specifier list (specifiers_) is empty until a subclass's specifiers()
// loads it, usually once, with loadSpecifiersFromPlistName from the page's
// bundle. The table exists once the view is loaded (table() is nothing
// before). Values are read from and stored in the defaults domain each
// specifier names; a store is followed by notify_post of the specifier's
// "PostNotification". Main thread only.
#include "platform/base/Bundle.h"
#include "platform/base/Value.h"
#include "platform/preferences/IndexPath.h"
#include "platform/preferences/PSSpecifier.h"
#include "platform/preferences/PSTableCell.h"
#include "platform/preferences/PSTableView.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class PSListController : public ui::ViewController, public PSTableViewDataSource {
  public:
    using Specifiers = std::vector<std::shared_ptr<PSSpecifier>>;

    // The page's rows; the base answers the stored list as it is.
    virtual Specifiers specifiers() { return specifiers_; }

    // Reads "<name>.plist" of the page's bundle: a dictionary with "items" (the
    // specifier entries, in order) and an optional "title" and "subtitle". Entries that are
    // not specifiers are skipped (logged); a missing or broken list gives none.
    Specifiers loadSpecifiersFromPlistName(const std::string& name,
                                           const std::shared_ptr<PSListController>& target);

    const std::shared_ptr<base::Bundle>& bundle() const { return bundle_; }
    void setBundle(std::shared_ptr<base::Bundle> bundle) { bundle_ = std::move(bundle); }
    // The link that opened this page, if any.
    const std::shared_ptr<PSSpecifier>& specifier() const { return specifier_; }
    void setSpecifier(std::shared_ptr<PSSpecifier> specifier) { specifier_ = std::move(specifier); }
    // The list's "title", else the opening link's label.
    std::string title() const;
    // The list's "subtitle", if any.
    const std::string& subtitle() const { return listSubtitle_; }

    std::shared_ptr<PSSpecifier> specifierForID(const std::string& identifier);
    // Compared by identity. Nothing for a group (a section header) or a stranger.
    std::optional<IndexPath> indexPathForSpecifier(const std::shared_ptr<PSSpecifier>& specifier);
    std::shared_ptr<PSSpecifier> specifierAtIndexPath(IndexPath indexPath);
    std::shared_ptr<PSTableView> table() const { return table_; }

    // The stored value, else the specifier's "default", else null.
    virtual base::Value readPreferenceValue(const std::shared_ptr<PSSpecifier>& specifier);
    // Stores (null removes) and synchronizes, then posts the notification
    // (once the change is in the file, should it have to wait for the lock).
    // A specifier without "key" or "defaults" stores nothing.
    virtual void setPreferenceValue(const base::Value& value, const std::shared_ptr<PSSpecifier>& specifier);

    // A user's change: the setter, then the row shows the value (without reading it back).
    void applyValue(const std::shared_ptr<PSSpecifier>& specifier, const base::Value& value);
    // The page a link opens (its "detail" class, with this page's bundle), or nothing.
    std::shared_ptr<PSListController>
    controllerForSpecifier(const std::shared_ptr<PSSpecifier>& specifier) const;

    // The framework's cell: the row's shown cell when it has one, else a new
    // one; either way showing the specifier's current value. Nothing for a row
    // that does not exist.
    std::shared_ptr<PSTableCell> tableViewCellForRowAtIndexPath(PSTableView& tableView,
                                                                IndexPath indexPath) override;
    double tableViewHeightForRowAtIndexPath(PSTableView& tableView, IndexPath indexPath) override;
    int64_t numberOfSectionsInTableView(PSTableView& tableView) override;
    int64_t tableViewNumberOfRowsInSection(PSTableView& tableView, int64_t section) override;
    std::string tableViewTitleForHeaderInSection(PSTableView& tableView, int64_t section) override;
    std::string tableViewTitleForFooterInSection(PSTableView& tableView, int64_t section) override;

    void loadView() override;

  protected:
    // A view above the rows; none by default.
    virtual std::shared_ptr<ui::View> makeTableHeaderView() { return nullptr; }

    Specifiers specifiers_;

  private:
    struct Section {
        std::shared_ptr<PSSpecifier> group;
        Specifiers rows;
    };
    std::vector<Section> sections();

    std::shared_ptr<base::Bundle> bundle_;
    std::shared_ptr<PSSpecifier> specifier_;
    std::shared_ptr<PSTableView> table_;
    std::string listTitle_;
    std::string listSubtitle_;
};
