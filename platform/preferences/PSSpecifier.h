#pragma once
// One row (or section header) of a settings page, made from a dictionary of
// the page's property list. Keys read: "cell" (cell type), "label", "id",
// "key", "default", "defaults" (defaults domain), "PostNotification", "min",
// "max", "detail" (page class of a link), "validValues"/"validTitles" (choices),
// "footerText"; every other key stays in properties().
//
// The target (the list controller that reads and writes the value) is held
// weakly: controllers own their specifiers. Main thread only.
#include "platform/base/Value.h"

#include <memory>
#include <optional>
#include <string>

class PSListController;

enum class PSCellType {
    Group,      // PSGroupCell: starts a section, not a row
    Link,       // PSLinkCell: opens the page class named by "detail"
    Switch,     // PSSwitchCell: boolean
    Slider,     // PSSliderCell: number between "min" and "max"
    LinkList,   // PSLinkListCell: one of "validValues", shown by "validTitles"
    StaticText, // PSStaticTextCell: text only
    AppList,    // QVAppListCell: an installed app, stored as ({bundleID = ...})
};

class PSSpecifier : public std::enable_shared_from_this<PSSpecifier> {
  public:
    // Nothing (and one log line) for an entry that is not a dictionary or names
    // an unknown cell type.
    static std::shared_ptr<PSSpecifier> fromPropertyList(const base::Value& entry,
                                                         std::weak_ptr<PSListController> target);

    PSCellType cellType() const { return cellType_; }
    // "id" when given, else "key", else the label.
    const std::string& identifier() const { return identifier_; }
    std::string name() const { return stringProperty("label"); }
    std::string key() const { return stringProperty("key"); }
    std::string defaultsDomain() const { return stringProperty("defaults"); }
    std::string postNotification() const { return stringProperty("PostNotification"); }
    std::string detailClassName() const { return stringProperty("detail"); }
    std::optional<base::Value> defaultValue() const { return property("default"); }
    double minimum() const;
    double maximum() const;
    // A slider's number for a stored value: the minimum when there is none,
    // else the value read as a number (a boolean is 1 or 0).
    double sliderValue(const base::Value& stored) const;

    std::optional<base::Value> property(const std::string& key) const;
    std::string stringProperty(const std::string& key) const;
    const base::Dictionary& properties() const { return properties_; }

    std::shared_ptr<PSListController> target() const { return target_.lock(); }
    // The target's readPreferenceValue / setPreferenceValue; null / nothing
    // when the target is gone.
    base::Value performGetter();
    void performSetterWithValue(const base::Value& value);

    // "<PSSpecifier ID addToHomescreen, Name 'Home screen'>"
    std::string description() const;

  private:
    PSSpecifier(PSCellType type, base::Dictionary properties, std::weak_ptr<PSListController> target);

    PSCellType cellType_;
    base::Dictionary properties_;
    std::string identifier_;
    std::weak_ptr<PSListController> target_;
};
