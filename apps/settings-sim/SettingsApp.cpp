/*
 * Finds and loads the settings plug-in, then serves its pages and the changes made to their rows.
 * load() must succeed before anything else, as the page lookups start from the main page it sets;
 * a page must then be opened before its cells can be read. Values change by two routes, one step
 * from the current value for keys and parsed text for scripts. Both only work out a value of the
 * row's cell type: steppedValue() leaves applying it to its caller, while setValueFromText() hands
 * it to the page itself. The desktop flag narrows which links and rows are offered.
 */
#include "SettingsApp.h"

#include "DesktopPages.h"

#include "platform/base/Bundle.h"
#include "platform/base/DeviceRoot.h"
#include "platform/base/PropertyList.h"
#include "platform/preferences/PSListControllerRegistry.h"
#include "platform/preferences/QVAppList.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

constexpr char kEntryFolder[] = "/Library/PreferenceLoader/Preferences";

// A plain file name: no folder parts, so a bundle cannot point outside itself.
bool isPlainName(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
}

// Only these exact spellings count: "On" gives nothing, which is different from false.
std::optional<bool> parseBool(const std::string& text) {
    for (const char* yes : {"true", "on", "yes", "1"})
        if (text == yes)
            return true;
    for (const char* no : {"false", "off", "no", "0"})
        if (text == no)
            return false;
    return std::nullopt;
}

std::optional<double> parseNumber(const std::string& text) {
    // strtod() would stop at the end of empty text and return 0, so empty text would pass as a
    // zero.
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    // The whole text must be the number, so "50x" is refused; "inf" and "nan" parse but are
    // refused as not finite.
    if (*end != '\0' || !std::isfinite(value))
        return std::nullopt;
    return value;
}

struct Choice {
    base::Value value;
    std::optional<std::string> title;
};

// A choice row's values beside their titles ("validValues", "validTitles").
std::vector<Choice> choicesOf(const PSSpecifier& specifier) {
    // Values and titles are paired by position. A title that is missing or not a string leaves the
    // choice without one, so three values with two titles still give three choices.
    std::vector<Choice> choices;
    auto values = specifier.property("validValues");
    auto titles = specifier.property("validTitles");
    if (!values || !values->asArray())
        return choices;
    for (size_t i = 0; i < values->asArray()->size(); ++i) {
        const base::Value* title =
            titles && titles->asArray() && i < titles->asArray()->size() ? &(*titles->asArray())[i] : nullptr;
        choices.push_back({(*values->asArray())[i],
                           title && title->asString() ? std::optional(*title->asString()) : std::nullopt});
    }
    return choices;
}

// A step that is missing, zero or negative falls back to a twentieth of the range: 4.5 for a
// slider from 10 to 100. A zero step would leave the slider stuck and a negative one would reverse
// the keys.
double stepOf(const PSSpecifier& specifier) {
    auto step = specifier.property("step");
    if (step && step->asNumber() && *step->asNumber() > 0)
        return *step->asNumber();
    return (specifier.maximum() - specifier.minimum()) / 20;
}

} // namespace

std::unique_ptr<SettingsApp> SettingsApp::load(std::string* error) {
    auto folder = base::DeviceRoot::resolve(kEntryFolder);
    // With an error code, a folder that cannot be opened gives an empty loop instead of an
    // exception, and the search ends in the "no settings bundle" error.
    std::error_code ec;
    std::vector<std::filesystem::path> entries;
    if (folder)
        for (const auto& file : std::filesystem::directory_iterator(*folder, ec))
            if (file.path().extension() == ".plist")
                entries.push_back(file.path());
    // Directory order is unspecified; sorting makes the choice among several bundles repeatable.
    std::sort(entries.begin(), entries.end());
    for (const auto& entryFile : entries) {
        auto list = base::PropertyList::readFile(entryFile);
        const base::Value* entry = list ? list->find("entry") : nullptr;
        const base::Value* name = entry ? entry->find("bundle") : nullptr;
        // Entries that do not name a usable bundle are passed over and the next is tried. Once a
        // bundle's plug-in is to be loaded, a failure ends the search with an error instead.
        if (!name || !name->asString() || !isPlainName(*name->asString()))
            continue;
        auto bundle = base::Bundle::withPath("/Library/PreferenceBundles/" + *name->asString() + ".bundle");
        if (!bundle)
            continue;
        auto executable = bundle->objectForInfoDictionaryKey("CFBundleExecutable");
        auto principal = bundle->objectForInfoDictionaryKey("NSPrincipalClass");
        if (!executable || !executable->asString() || !isPlainName(*executable->asString()) || !principal ||
            !principal->asString())
            continue;
        auto library = bundle->pathForResource(*executable->asString(), "");
        auto hostLibrary = library ? base::DeviceRoot::resolve(*library) : std::nullopt;
        // The plug-in stays loaded for the life of the process, as on the phone.
        if (!hostLibrary || !dlopen(hostLibrary->c_str(), RTLD_NOW | RTLD_GLOBAL)) {
            // dlerror() is asked only when dlopen() was tried; without a host path there is no
            // message to fetch.
            if (error)
                *error =
                    "cannot load " + *executable->asString() + ": " + (hostLibrary ? dlerror() : "missing");
            return nullptr;
        }
        // The class is looked up only after the plug-in has been loaded.
        auto page = PSListControllerRegistry::shared().make(*principal->asString());
        if (!page) {
            if (error)
                *error = "bundle " + *name->asString() + " has no page class " + *principal->asString();
            return nullptr;
        }
        page->setBundle(bundle);
        auto app = std::unique_ptr<SettingsApp>(new SettingsApp);
        app->mainPage_ = page;
        app->principalClass_ = *principal->asString();
        return app;
    }
    if (error)
        *error = std::string("no settings bundle found under ") + kEntryFolder;
    return nullptr;
}

std::optional<std::string> SettingsApp::leftOut(const std::string& identifier) const {
    return desktop_ ? DesktopPages::leftOut(identifier) : std::nullopt;
}

RowPresenter::Filter SettingsApp::rowFilter() const {
    // An empty filter makes present() keep every row without calling it.
    if (!desktop_)
        return {};
    // Captures nothing, so the filter may outlive this object.
    return [](const PSSpecifier& specifier) { return DesktopPages::shows(specifier); };
}

// Compares against the main page's links only, and the first match wins. A link left out on the
// desktop is not found, by its id or by its class. The page is returned unopened, so the caller
// must pass it to open() before reading rows.
std::shared_ptr<PSListController> SettingsApp::pageNamed(const std::string& name) const {
    if (name == "main" || name == principalClass_)
        return mainPage_;
    for (const auto& specifier : mainPage_->specifiers()) {
        if (specifier->cellType() == PSCellType::Link && !leftOut(specifier->identifier()) &&
            (specifier->identifier() == name || specifier->detailClassName() == name))
            return mainPage_->controllerForSpecifier(specifier);
    }
    return nullptr;
}

std::vector<std::string> SettingsApp::pageNames() const {
    std::vector<std::string> names = {"main"};
    // Uses the same test for links as pageNamed(); if the two drift apart, the list offers names
    // that the lookup turns away.
    for (const auto& specifier : mainPage_->specifiers())
        if (specifier->cellType() == PSCellType::Link && !leftOut(specifier->identifier()))
            names.push_back(specifier->identifier());
    return names;
}

void SettingsApp::open(const std::shared_ptr<PSListController>& page) {
    // The view itself is not used; asking for it is what loads the table that RowPresenter reads.
    page->view();
}

std::optional<base::Value> SettingsApp::steppedValue(const std::shared_ptr<PSSpecifier>& specifier,
                                                     const base::Value& current, int direction) {
    switch (specifier->cellType()) {
    case PSCellType::Slider: {
        // Stops at the ends of the range: from 12 on a slider from 10 to 100 with the default step
        // of 4.5, a step left gives 7.5, held at 10.
        double value = specifier->sliderValue(current) + direction * stepOf(*specifier);
        return std::clamp(value, specifier->minimum(), specifier->maximum());
    }
    case PSCellType::LinkList: {
        auto values = specifier->property("validValues");
        // An empty list must leave here: clamping to an upper bound of -1 is undefined, and there
        // would be nothing to index.
        if (!values || !values->asArray() || values->asArray()->empty())
            return std::nullopt;
        const base::Array& all = *values->asArray();
        auto it = std::find(all.begin(), all.end(), current);
        // A current value not among the choices goes to the first one, whichever the direction.
        // Otherwise the index moves by one and is held at the ends without wrapping: in a list of
        // three, right from index 2 stays at 2.
        long index = it == all.end() ? 0 : long(it - all.begin()) + direction;
        return all[size_t(std::clamp(index, 0L, long(all.size()) - 1))];
    }
    case PSCellType::AppList: {
        auto apps = QVAppList::shared().applications();
        if (apps.empty())
            return std::nullopt;
        // Apps are compared by bundle identifier, so the stored value is converted to one before
        // the search and back into a stored value after it.
        std::string id = QVAppList::bundleIDFromValue(current);
        auto it = std::find_if(apps.begin(), apps.end(), [&](const auto& app) { return app.bundleID == id; });
        long index = it == apps.end() ? 0 : long(it - apps.begin()) + direction;
        return QVAppList::valueForBundleID(
            apps[size_t(std::clamp(index, 0L, long(apps.size()) - 1))].bundleID);
    }
    default:
        return std::nullopt;
    }
}

// The types here need matching cases in setValueFromText() and valuesTaken(); without them the row
// would be offered but each text refused.
bool SettingsApp::takesValue(const PSSpecifier& specifier) {
    switch (specifier.cellType()) {
    case PSCellType::Switch:
    case PSCellType::Slider:
    case PSCellType::LinkList:
    case PSCellType::AppList:
        return true;
    default:
        return false;
    }
}

std::string SettingsApp::valuesTaken(const PSSpecifier& specifier) const {
    switch (specifier.cellType()) {
    case PSCellType::Switch:
        return "on or off";
    case PSCellType::Slider:
        return "a number from " + base::Value(specifier.minimum()).description() + " to " +
               base::Value(specifier.maximum()).description();
    case PSCellType::LinkList: {
        std::string out;
        // Each choice is written as its value, then a colon and its title if it has one;
        // setValueFromText() accepts either half.
        for (const Choice& choice : choicesOf(specifier))
            out += (out.empty() ? "" : ", ") + choice.value.description() +
                   (choice.title ? ": " + *choice.title : "");
        return out.empty() ? "no choices" : "one of " + out;
    }
    case PSCellType::AppList: {
        std::string out;
        for (const auto& app : QVAppList::shared().applications())
            out += (out.empty() ? "" : ", ") + app.name;
        // The desktop's apps are its desktop entries.
        return (out.empty() ? "" : out + ", or ") +
               (desktop_ ? "a desktop entry's id (its file name without .desktop)"
                         : "an installed app's bundle identifier");
    }
    default:
        return "no value";
    }
}

// Checks run from the row to the text: whether the row takes values, whether it is greyed out,
// whether the text fits. The page is touched only after all three pass, so a false return has
// changed nothing.
bool SettingsApp::setValueFromText(PSListController& page, const std::shared_ptr<PSSpecifier>& specifier,
                                   const std::string& text, std::string* error, std::string* note) const {
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    const std::string& id = specifier->identifier();
    if (!takesValue(*specifier))
        return fail("row '" + id + "' takes no value");
    auto indexPath = page.indexPathForSpecifier(specifier);
    auto table = page.table();
    // The greyed-out state lives in the cell, so this check works only on an opened page; a row
    // without a cell is not held back.
    auto cell = indexPath && table ? table->cellForRowAtIndexPath(*indexPath) : nullptr;
    if (cell && !cell->cellEnabled())
        return fail("row '" + id + "' is greyed out");
    std::optional<base::Value> value;
    switch (specifier->cellType()) {
    case PSCellType::Switch:
        if (auto flag = parseBool(text))
            value = *flag;
        break;
    case PSCellType::Slider:
        if (auto number = parseNumber(text)) {
            double stored = std::clamp(*number, specifier->minimum(), specifier->maximum());
            // Clamping is not a failure: 150 on a slider from 10 to 100 is stored as 100, and the
            // note tells the user. A number within the range leaves the note untouched.
            if (stored != *number && note)
                *note = id + " takes " + valuesTaken(*specifier) + ": " + text + " stored as " +
                        base::Value(stored).description();
            value = stored;
        }
        break;
    case PSCellType::LinkList:
        // The first choice whose value or title matches is kept, even if a later one matches as
        // well.
        for (const Choice& choice : choicesOf(*specifier))
            if (!value && (choice.value.description() == text || choice.title == text))
                value = choice.value;
        break;
    // An identifier match replaces an earlier match by name, while a name counts only if nothing
    // matched before. With two apps of the same name the first is taken, and the identifier still
    // reaches the second.
    case PSCellType::AppList:
        // The name `show` prints, or the identifier that is stored.
        for (const auto& app : QVAppList::shared().applications())
            if (app.bundleID == text || (!value && app.name == text))
                value = QVAppList::valueForBundleID(app.bundleID);
        break;
    default:
        break;
    }
    if (!value)
        return fail("'" + text + "' is not a value for row '" + id + "' (" + valuesTaken(*specifier) + ")");
    // True means the page was given the value, not that it is on disk; main() waits for the
    // pending writes afterwards and reports their failure.
    page.applyValue(specifier, *value);
    return true;
}
