#pragma once
// A row of a settings page: a title label and the value of its specifier as
// text. A disabled cell is drawn greyed out and does not take touches or
// selection. Main thread only.
#include "platform/base/Value.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>

class PSSpecifier;

class PSTableCell : public ui::View {
  public:
    explicit PSTableCell(std::shared_ptr<PSSpecifier> specifier);

    const std::shared_ptr<PSSpecifier>& specifier() const { return specifier_; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ui::Label>& valueLabel() const { return valueLabel_; }

    void setCellEnabled(bool enabled);
    bool cellEnabled() const { return enabled_; }
    bool isSelectable() const;

    // Shows `value` the way the specifier's cell type does (switch "on"/"off",
    // slider number, the title of a choice, an app's name).
    void setValue(const base::Value& value);
    const base::Value& value() const { return value_; }
    std::string valueText() const { return valueLabel_->text(); }
    // Reads the value through the specifier's target and shows it.
    void refreshCellContentsWithSpecifier();

    gfx::Size sizeThatFits(gfx::Size size) const override;
    void layoutSubviews() override;
    std::string className() const override { return "PSTableCell"; }

    static constexpr double kRowHeight = 44;
    static constexpr double kPadding = 15;

  private:
    std::string textForValue(const base::Value& value) const;

    std::shared_ptr<PSSpecifier> specifier_;
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::Label> valueLabel_;
    base::Value value_;
    bool enabled_ = true;
};
