/*
 * Opens a bundle folder and answers questions about its files and its Info.plist. Each lookup
 * keeps the phone path for the caller and uses the resolved path only to test what is on disk. The
 * dictionary is loaded before construction, so key lookups never touch the file again.
 */
#include "platform/base/Bundle.h"

#include "platform/base/DeviceRoot.h"
#include "platform/base/PropertyList.h"
#include "platform/base/SystemLog.h"

namespace base {

namespace fs = std::filesystem;

std::shared_ptr<Bundle> Bundle::withPath(const std::string& phonePath) {
    auto resolved = DeviceRoot::resolve(phonePath);
    std::error_code ec;
    // The error_code overload turns a file system error into false instead of an exception.
    if (!resolved || !fs::is_directory(*resolved, ec))
        return nullptr;

    // "/a/b//" becomes "/a/b", so joining a resource name adds one slash; a lone "/" is kept.
    std::string path = phonePath;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();

    Dictionary info;
    if (auto plist = PropertyList::readFile(*resolved / "Info.plist")) {
        if (auto dict = plist->asDictionary())
            info = std::move(*dict);
        else
            log("Bundle: Info.plist of " + path + " is not a dictionary; ignored");
    }
    return std::shared_ptr<Bundle>(new Bundle(std::move(path), std::move(*resolved), std::move(info)));
}

std::optional<std::string> Bundle::pathForResource(const std::string& name, const std::string& ext) const {
    if (name.empty())
        return std::nullopt;
    std::string phonePath = bundlePath_ + "/" + name + (ext.empty() ? "" : "." + ext);
    auto resolved = DeviceRoot::resolve(phonePath);
    std::error_code ec;
    if (!resolved || !fs::is_regular_file(*resolved, ec))
        return std::nullopt;
    return phonePath;
}

std::optional<Value> Bundle::objectForInfoDictionaryKey(const std::string& key) const {
    auto it = info_.find(key);
    if (it == info_.end())
        return std::nullopt;
    return it->second;
}

} // namespace base
