/*
 * Stacks the cells supplied by a data source into sections and keeps them by section and row for
 * lookup. reloadData builds a complete new grid, placing cells as it goes, and then swaps it for
 * the old one. The count and lookup methods answer from the last finished grid, not from the data
 * source.
 */
#include "platform/preferences/PSTableView.h"

#include "platform/preferences/PSTableCell.h"

PSTableView::PSTableView(gfx::Rect frame) : ui::View(frame) {
    setBackgroundColor(gfx::Color::rgba(0.94, 0.94, 0.96));
}

void PSTableView::setTableHeaderView(std::shared_ptr<ui::View> header) {
    // The rows stay where they are until the next reloadData, which is where the header's height
    // is read.
    if (header_)
        header_->removeFromSuperview();
    header_ = std::move(header);
    if (header_)
        addSubview(header_);
}

int64_t PSTableView::numberOfRowsInSection(int64_t section) const {
    if (section < 0 || section >= numberOfSections())
        return 0;
    return int64_t(cells_[size_t(section)].size());
}

std::shared_ptr<PSTableCell> PSTableView::cellForRowAtIndexPath(IndexPath indexPath) const {
    // A bad section counts as having 0 rows, so this one test also covers the section index before
    // the casts below.
    if (indexPath.row < 0 || indexPath.row >= numberOfRowsInSection(indexPath.section))
        return nullptr;
    return cells_[size_t(indexPath.section)][size_t(indexPath.row)];
}

void PSTableView::reloadData() {
    // If the data source is gone, the new grid stays empty and the table ends up with no sections.
    auto dataSource = dataSource_.lock();
    // Rows keep their cell while the data source makes the new ones, so it can reuse them.
    std::vector<std::vector<std::shared_ptr<PSTableCell>>> fresh;
    if (dataSource) {
        const double width = bounds().size.width;
        double y = header_ ? header_->frame().size.height : 0;
        int64_t sections = dataSource->numberOfSectionsInTableView(*this);
        for (int64_t s = 0; s < sections; ++s) {
            fresh.emplace_back();
            // With a 100-point header and two 44-point rows, the rows start at 128 and 172, and
            // the next section's first row at 244.
            y += 28; // section header gap
            int64_t rows = dataSource->tableViewNumberOfRowsInSection(*this, s);
            for (int64_t r = 0; r < rows; ++r) {
                auto cell = dataSource->tableViewCellForRowAtIndexPath(*this, {s, r});
                // A null cell is stored too, so later rows keep their index; it takes up no
                // height.
                fresh.back().push_back(cell);
                if (!cell)
                    continue;
                double height = dataSource->tableViewHeightForRowAtIndexPath(*this, {s, r});
                if (height == kAutomaticDimension)
                    height = cell->sizeThatFits({width, 0}).height;
                cell->setFrame({{0, y}, {width, height}});
                y += height;
            }
        }
    }
    // Old cells must come out before the new ones go in: a reused cell is in both grids, and
    // removing it last would take it off the screen.
    for (const auto& section : cells_)
        for (const auto& cell : section)
            if (cell)
                cell->removeFromSuperview();
    cells_ = std::move(fresh);
    for (const auto& section : cells_)
        for (const auto& cell : section)
            if (cell)
                addSubview(cell);
}
