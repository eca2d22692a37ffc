#pragma once
// A table of sections and rows. Its data source (held weakly: the list
// controller owns the table through its view) gives the counts, each row's
// cell and height; reloadData asks for every row and stacks the cells that
// come back top to bottom. A row whose cell did not come back has no cell.
// Main thread only.
#include "platform/preferences/IndexPath.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>
#include <vector>

class PSTableCell;
class PSTableView;

class PSTableViewDataSource {
  public:
    virtual ~PSTableViewDataSource() = default;
    virtual int64_t numberOfSectionsInTableView(PSTableView& tableView) = 0;
    virtual int64_t tableViewNumberOfRowsInSection(PSTableView& tableView, int64_t section) = 0;
    virtual std::shared_ptr<PSTableCell> tableViewCellForRowAtIndexPath(PSTableView& tableView,
                                                                        IndexPath indexPath) = 0;
    // Points, or kAutomaticDimension to fit the cell's content.
    virtual double tableViewHeightForRowAtIndexPath(PSTableView& tableView, IndexPath indexPath) = 0;
    virtual std::string tableViewTitleForHeaderInSection(PSTableView& tableView, int64_t section) = 0;
    virtual std::string tableViewTitleForFooterInSection(PSTableView& tableView, int64_t section) = 0;
};

class PSTableView : public ui::View {
  public:
    static constexpr double kAutomaticDimension = -1;

    explicit PSTableView(gfx::Rect frame);

    void setDataSource(std::weak_ptr<PSTableViewDataSource> dataSource) {
        dataSource_ = std::move(dataSource);
    }
    void reloadData();

    int64_t numberOfSections() const { return int64_t(cells_.size()); }
    int64_t numberOfRowsInSection(int64_t section) const;
    // The cell shown for the row, or nothing (out of range, or none came back).
    std::shared_ptr<PSTableCell> cellForRowAtIndexPath(IndexPath indexPath) const;

    // An optional view above the first section (a page's header).
    const std::shared_ptr<ui::View>& tableHeaderView() const { return header_; }
    void setTableHeaderView(std::shared_ptr<ui::View> header);

    std::string className() const override { return "PSTableView"; }

  private:
    std::weak_ptr<PSTableViewDataSource> dataSource_;
    std::shared_ptr<ui::View> header_;
    std::vector<std::vector<std::shared_ptr<PSTableCell>>> cells_;
};
