#pragma once
// What a page shows, as plain data for the terminal: its sections' titles and
// footers and each row's label, value, enabled state and background.
#include "platform/preferences/PSListController.h"

#include <functional>
#include <string>
#include <vector>

class RowPresenter {
  public:
    struct Row {
        std::shared_ptr<PSSpecifier> specifier;
        std::string identifier, label, value;
        bool enabled = true, selectable = false;
        bool wraps = false;     // the label shows every line (else one line, cut short)
        std::string background; // "white", "clear", "none" or "rgba(r, g, b, a)"
    };
    struct Section {
        std::string header, footer;
        std::vector<Row> rows;
    };

    // Whether a row is shown; every row when empty.
    using Filter = std::function<bool(const PSSpecifier&)>;

    // Rows without a cell, and rows the filter turns down, are left out, and so is a section
    // whose every row it turned down.
    static std::vector<Section> present(PSListController& page, const Filter& shown = {});
    // The scripted form: "title: ..." then one line per section header, row and footer;
    // newlines in labels as "\n".
    static std::string scriptedText(PSListController& page, const Filter& shown = {});
    static std::string backgroundName(const std::optional<gfx::Color>& color);
};
