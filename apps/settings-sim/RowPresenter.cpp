/*
 * Turns a page's table into plain rows and sections, and those into text for scripts. Both the
 * terminal pages and the scripted output go through present(), so they agree on which rows exist
 * and in what order. The page has to be opened first, since everything is read from its table's
 * cells.
 */
#include "RowPresenter.h"

#include <cstdio>

namespace {

std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text)
        out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return out;
}

} // namespace

std::string RowPresenter::backgroundName(const std::optional<gfx::Color>& color) {
    if (!color)
        return "none";
    // White is compared exactly, alpha included; a nearly white colour is spelled out as rgba.
    if (*color == gfx::Color::white())
        return "white";
    if (color->alpha == 0)
        return "clear";
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "rgba(%.3g, %.3g, %.3g, %.3g)", color->red, color->green,
                  color->blue, color->alpha);
    return buffer;
}

std::vector<RowPresenter::Section> RowPresenter::present(PSListController& page, const Filter& shown) {
    std::vector<Section> sections;
    auto table = page.table();
    // A page without a table gives no sections, so scriptedText() prints its title alone.
    if (!table)
        return sections;
    for (int64_t s = 0; s < table->numberOfSections(); ++s) {
        Section section{page.tableViewTitleForHeaderInSection(*table, s),
                        page.tableViewTitleForFooterInSection(*table, s),
                        {}};
        bool turnedDown = false;
        for (int64_t r = 0; r < table->numberOfRowsInSection(s); ++r) {
            auto cell = table->cellForRowAtIndexPath({s, r});
            if (!cell || !cell->specifier())
                continue;
            if (shown && !shown(*cell->specifier())) {
                turnedDown = true;
                continue;
            }
            // The values follow the order of Row's fields. Enabled, selectable and wraps are
            // neighbouring bools, so swapping them would still compile.
            section.rows.push_back({cell->specifier(), cell->specifier()->identifier(),
                                    cell->titleLabel()->text(), cell->valueText(), cell->cellEnabled(),
                                    cell->isSelectable(), cell->titleLabel()->numberOfLines() == 0,
                                    backgroundName(cell->backgroundColor())});
        }
        // A section that had no rows to begin with stays, for its header or footer; one emptied by
        // the filter goes.
        if (!turnedDown || !section.rows.empty())
            sections.push_back(std::move(section));
    }
    return sections;
}

std::string RowPresenter::scriptedText(PSListController& page, const Filter& shown) {
    std::string out = "title: " + page.title() + "\n";
    for (const Section& section : present(page, shown)) {
        if (!section.header.empty())
            out += "section: " + section.header + "\n";
        // One output line per row, which is why newlines in the label are escaped.
        for (const Row& row : section.rows)
            out += "row " + row.identifier + " | label: " + escaped(row.label) + " | value: " + row.value +
                   " | " + (row.enabled ? "enabled" : "disabled") + " | background: " + row.background + "\n";
        if (!section.footer.empty())
            out += "footer: " + section.footer + "\n";
    }
    return out;
}
