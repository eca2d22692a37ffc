#pragma once
// The Settings app stand-in's model: finds the settings bundle through the
// entry lists in /Library/PreferenceLoader/Preferences, loads its plug-in,
// makes its pages and changes rows' values from text.
#include "RowPresenter.h"

#include "platform/preferences/PSListController.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class SettingsApp {
  public:
    // Nothing (with a one-line reason in *error) when no bundle can be loaded.
    static std::unique_ptr<SettingsApp> load(std::string* error);

    std::shared_ptr<PSListController> mainPage() const { return mainPage_; }
    // Against tunelet-desktop's device: only what applies on the desktop is offered (DesktopPages).
    void setDesktop(bool desktop) { desktop_ = desktop; }
    // Why a row or page does nothing where these settings are used; nothing when it applies.
    std::optional<std::string> leftOut(const std::string& identifier) const;
    // The rows shown (RowPresenter): every row, or on the desktop those that apply there.
    RowPresenter::Filter rowFilter() const;
    // "main", the main page's class, or a main-page link's id or page class; nothing for others.
    std::shared_ptr<PSListController> pageNamed(const std::string& name) const;
    // "main", then the main page's links by id, in their order.
    std::vector<std::string> pageNames() const;
    // The page with its view (and so its table and cells) loaded.
    static void open(const std::shared_ptr<PSListController>& page);

    // Parses `text` for the row's cell type (as `show` prints the value, or as
    // it is stored) and applies it; false with a one-line reason for a row that
    // takes no value, a greyed-out row or bad text. A number outside a slider's
    // range is stored as its nearest end, and *note says so.
    bool setValueFromText(PSListController& page, const std::shared_ptr<PSSpecifier>& specifier,
                          const std::string& text, std::string* error, std::string* note = nullptr) const;
    // Whether a row takes a value from the command line.
    static bool takesValue(const PSSpecifier& specifier);
    // What a row takes, for usage and errors: "on or off", "a number from 10 to 100", ...
    std::string valuesTaken(const PSSpecifier& specifier) const;
    // The value one step left (-1) or right (+1) of the current one, for sliders,
    // choices and apps; nothing for other rows.
    static std::optional<base::Value> steppedValue(const std::shared_ptr<PSSpecifier>& specifier,
                                                   const base::Value& current, int direction);

  private:
    std::shared_ptr<PSListController> mainPage_;
    std::string principalClass_;
    bool desktop_ = false;
};
