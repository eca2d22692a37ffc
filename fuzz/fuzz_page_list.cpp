// A settings page list of arbitrary bytes, loaded by a page from its bundle
// the way the settings pages load theirs, shown in its table, and every row
// asked for its value, cell and place.
#include "platform/base/Bundle.h"
#include "platform/base/DeviceRoot.h"
#include "platform/base/SystemLog.h"
#include "platform/preferences/PSListController.h"
#include "platform/preferences/PSSpecifier.h"
#include "platform/preferences/PSTableView.h"
#include "tests/support/TemporaryDeviceRoot.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

const char* const kBundle = "/Library/PreferenceBundles/FuzzPrefs.bundle";
std::filesystem::path listFile;

class FuzzPage : public PSListController {
  public:
    Specifiers specifiers() override {
        if (specifiers_.empty())
            specifiers_ = loadSpecifiersFromPlistName(
                "Page", std::static_pointer_cast<PSListController>(shared_from_this()));
        return specifiers_;
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The folder goes when the process exits.
    static testsupport::TemporaryDeviceRoot device("tl-fuzz-pages");
    listFile = *base::DeviceRoot::resolve(std::string(kBundle) + "/Page.plist");
    std::filesystem::create_directories(listFile.parent_path());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        std::ofstream out(listFile, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    auto page = std::make_shared<FuzzPage>();
    page->setBundle(base::Bundle::withPath(kBundle));
    (void)page->view();
    (void)page->title();
    auto table = page->table();
    if (!table)
        __builtin_trap();
    for (int64_t section = 0; section < page->numberOfSectionsInTableView(*table); ++section) {
        (void)page->tableViewTitleForHeaderInSection(*table, section);
        (void)page->tableViewTitleForFooterInSection(*table, section);
        for (int64_t row = 0; row < page->tableViewNumberOfRowsInSection(*table, section); ++row) {
            IndexPath at{section, row};
            auto specifier = page->specifierAtIndexPath(at);
            if (!specifier)
                __builtin_trap();
            // A row's index path leads back to the same row.
            auto back = page->indexPathForSpecifier(specifier);
            if (!back || page->specifierAtIndexPath(*back) != specifier)
                __builtin_trap();
            (void)specifier->description();
            (void)specifier->performGetter();
            (void)(specifier->minimum() + specifier->maximum());
            (void)page->tableViewCellForRowAtIndexPath(*table, at);
            (void)page->tableViewHeightForRowAtIndexPath(*table, at);
            (void)page->controllerForSpecifier(specifier);
        }
    }
    base::SystemLog::shared().clear();
    return 0;
}
