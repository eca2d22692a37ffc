/*
 * Builds the home screen's content: pages of icons on a four-column grid inside the scroll view,
 * and one row of icons in the dock. loadView does this work when the view is first needed, from
 * the app lists given to the constructor. The icons share the one tap handler.
 */
#include "platform/springboard/SBRootFolderController.h"

#include "platform/runtime/KeyValue.h"
#include "platform/springboard/SBIconView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"

namespace {
constexpr int kColumns = 4;
constexpr double kTopInset = 14;
constexpr double kRowHeight = 88;

// Four icons leave five equal gaps, edges included: at width 375, (375 - 240) / 5 = 27.
double columnGap(double width) {
    return (width - kColumns * SBIconView::kIconSide) / (kColumns + 1);
}
} // namespace

SBRootFolderController::SBRootFolderController(std::vector<Apps> pages, Apps dock, TapHandler onTap)
    : pages_(std::move(pages)), dock_(std::move(dock)), onTap_(std::move(onTap)) {}

void SBRootFolderController::loadView() {
    gfx::Rect screen = ui::Screen::main().bounds();
    auto content = SBRootFolderView::make(screen, ui::Application::shared().statusBarFrame().size.height);
    double gap = columnGap(screen.size.width);
    for (const Apps& apps : pages_) {
        auto page = std::make_shared<ui::View>(gfx::Rect{{0, 0}, content->scrollView()->bounds().size});
        for (size_t i = 0; i < apps.size(); ++i) {
            // Icons fill row by row. At width 375, index 5 is column 1 of row 1: x = 27 + 87 = 114
            // and y = 14 + 88 = 102.
            double x = gap + double(i % kColumns) * (SBIconView::kIconSide + gap);
            double y = kTopInset + double(i / kColumns) * kRowHeight;
            page->addSubview(SBIconView::make(apps[i], {x, y}, onTap_));
        }
        content->scrollView()->addPage(page);
    }
    const auto& dock = content->dockView();
    // Centres the icon and name together, 76 points tall; a dock 96 high gives 10.
    double dockY = (dock->bounds().size.height - SBIconView::kIconSide - SBIconView::kLabelHeight) / 2;
    // The dock uses the pages' column spacing but does not wrap, so its icons stay in one row.
    for (size_t i = 0; i < dock_.size(); ++i)
        dock->addSubview(
            SBIconView::make(dock_[i], {gap + double(i) * (SBIconView::kIconSide + gap), dockY}, onTap_));
    content->updatePageDots();
    setView(content);
}

std::shared_ptr<SBRootFolderView> SBRootFolderController::contentView() {
    // The cast relies on loadView setting an SBRootFolderView; a change of view type there must be
    // made here too.
    return std::static_pointer_cast<SBRootFolderView>(view());
}

std::shared_ptr<ui::ViewController>
SBRootFolderController::childViewControllerOfClass(std::string_view className) const {
    for (const auto& child : childViewControllers()) {
        rt::Class* cls = child ? rt::classOf(*child) : nullptr;
        // Compares the exact name, so a child registered under a subclass's name does not match.
        // The first match in child order wins.
        if (cls && cls->name() == className)
            return child;
    }
    return nullptr;
}
