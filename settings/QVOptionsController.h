#pragma once
// The player's options. The row choosing the home-screen page is usable only
// while the switch putting the player on the home screen is on.
#include "platform/preferences/QVHeaderListController.h"

class QVOptionsController : public QVHeaderListController {
  public:
    Specifiers specifiers() override;

    std::shared_ptr<PSTableCell> tableViewCellForRowAtIndexPath(PSTableView& tableView,
                                                                IndexPath indexPath) override;
    base::Value readPreferenceValue(const std::shared_ptr<PSSpecifier>& specifier) override;
    void setPreferenceValue(const base::Value& value, const std::shared_ptr<PSSpecifier>& specifier) override;

    void setCellForRowAtIndexPath(std::optional<IndexPath> indexPath, bool enabled);
    std::shared_ptr<PSSpecifier> addToHomeScreenSpecifer();
    std::shared_ptr<PSSpecifier> selectedHomeScreenSpecifer();

    bool addToHomescreen() const { return addToHomescreen_; }
    void setAddToHomescreen(bool addToHomescreen) { addToHomescreen_ = addToHomescreen; }

  private:
    bool addToHomescreen_ = false;
};
