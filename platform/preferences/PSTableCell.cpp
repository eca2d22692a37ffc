/*
 * Shows one specifier as a title on the left and its value as text on the right.
 * refreshCellContentsWithSpecifier asks the specifier for the stored value, which comes from the
 * controller; setValue keeps it and turns it into text by cell type. sizeThatFits gives the height
 * for the wrapped title, and layoutSubviews splits the width between the two labels.
 */
#include "platform/preferences/PSTableCell.h"

#include "platform/base/ValueConversion.h"
#include "platform/preferences/PSSpecifier.h"
#include "platform/preferences/QVAppList.h"

#include <cmath>
#include <cstdio>

namespace {

// Six significant digits without trailing zeros: 0.5 gives "0.5", 1 gives "1" and 1234567 gives
// "1.23457e+06".
std::string numberText(double n) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", n);
    return buffer;
}

} // namespace

PSTableCell::PSTableCell(std::shared_ptr<PSSpecifier> specifier)
    : specifier_(std::move(specifier)), titleLabel_(std::make_shared<ui::Label>()),
      valueLabel_(std::make_shared<ui::Label>()) {
    setBackgroundColor(gfx::Color::white());
    titleLabel_->setText(specifier_ ? specifier_->name() : "");
    valueLabel_->setTextAlignment(ui::TextAlignment::Right);
    valueLabel_->setTextColor(gfx::Color::grey(0.5));
    addSubview(titleLabel_);
    addSubview(valueLabel_);
}

void PSTableCell::setCellEnabled(bool enabled) {
    enabled_ = enabled;
    setUserInteractionEnabled(enabled);
    titleLabel_->setTextColor(enabled ? gfx::Color::black() : gfx::Color::grey(0.6));
}

bool PSTableCell::isSelectable() const {
    return enabled_ && specifier_ && specifier_->cellType() != PSCellType::StaticText;
}

void PSTableCell::setValue(const base::Value& value) {
    // The raw value is kept beside the text, since the text cannot always be turned back into it.
    value_ = value;
    valueLabel_->setText(textForValue(value));
}

void PSTableCell::refreshCellContentsWithSpecifier() {
    if (!specifier_)
        return;
    switch (specifier_->cellType()) {
    case PSCellType::Switch:
    case PSCellType::Slider:
    case PSCellType::LinkList:
    case PSCellType::AppList:
        setValue(specifier_->performGetter());
        break;
    case PSCellType::Link:
        // A link has no stored value, so the marker is set directly and value_ is left alone.
        valueLabel_->setText(">");
        break;
    case PSCellType::Group:
    case PSCellType::StaticText:
        break;
    }
}

std::string PSTableCell::textForValue(const base::Value& value) const {
    switch (specifier_->cellType()) {
    case PSCellType::Switch:
        return base::ValueConversion::boolValue(value) ? "on" : "off";
    case PSCellType::Slider: {
        // With nothing stored, min 2 and max 10, the text is "2 (2-10)".
        double n = specifier_->sliderValue(value);
        return numberText(n) + " (" + numberText(specifier_->minimum()) + "-" +
               numberText(specifier_->maximum()) + ")";
    }
    case PSCellType::LinkList: {
        auto values = specifier_->property("validValues");
        auto titles = specifier_->property("validTitles");
        // The position of the first equal value picks the title: values (1, 2) with titles ("Low",
        // "High") show a stored 2 as "High". If the titles run short or that title is not a
        // string, the value's own description is shown.
        if (values && values->asArray())
            for (size_t i = 0; i < values->asArray()->size(); ++i)
                if ((*values->asArray())[i] == value) {
                    if (titles && titles->asArray() && i < titles->asArray()->size() &&
                        (*titles->asArray())[i].asString())
                        return *(*titles->asArray())[i].asString();
                    return (*values->asArray())[i].description();
                }
        // A stored value the row does not offer (written by another program, or left from an older list).
        return value.isNull() ? "" : value.description() + " (not one of the choices)";
    }
    case PSCellType::AppList: {
        // An app that is not in the installed list is shown by its bundle identifier. The lookup
        // reads the installation cache again, so refreshing such a row costs a file read.
        std::string bundleID = QVAppList::bundleIDFromValue(value);
        if (auto app = QVAppList::shared().applicationWithBundleID(bundleID))
            return app->name;
        return bundleID;
    }
    default:
        return {};
    }
}

gfx::Size PSTableCell::sizeThatFits(gfx::Size size) const {
    double width = std::max(0.0, size.width - 2 * kPadding);
    double lines = double(titleLabel_->linesForWidth(width).size());
    // The title gets 11 points above and below, and a row is at least 44 high: one 20-point line
    // needs 42 and gets 44, two lines get 62.
    double height = std::max(kRowHeight, std::ceil(lines * titleLabel_->lineHeight()) + 2 * 11);
    return {size.width, height};
}

void PSTableCell::layoutSubviews() {
    gfx::Rect b = bounds();
    // The value takes at most half the row. At width 320 a 200-point value is cut to 160 and
    // starts at 145; the title gets 115, ending at 130, one padding before it.
    double valueWidth =
        valueLabel_->text().empty() ? 0 : std::min(b.size.width / 2, valueLabel_->textWidth());
    titleLabel_->setFrame(
        {{kPadding, 0}, {std::max(0.0, b.size.width - 3 * kPadding - valueWidth), b.size.height}});
    valueLabel_->setFrame({{b.size.width - kPadding - valueWidth, 0}, {valueWidth, b.size.height}});
}
