#pragma once
// A bundle folder on the phone (a settings bundle, an artwork folder).
//
// Paths handed out are phone paths, like every path the system names; open
// them through DeviceRoot::resolve. Info.plist is read once, when the bundle
// is made. Bundles are immutable after creation and may be shared freely.
#include "platform/base/Value.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace base {

class Bundle {
  public:
    // Nothing when the folder does not exist (or the path leaves the device root).
    static std::shared_ptr<Bundle> withPath(const std::string& phonePath);

    const std::string& bundlePath() const { return bundlePath_; }
    const std::filesystem::path& resolvedPath() const { return resolvedPath_; }

    // The phone path of "<name>.<ext>" in the bundle folder, when that file
    // exists. An empty ext means `name` already carries its extension.
    std::optional<std::string> pathForResource(const std::string& name, const std::string& ext) const;

    // Info.plist's top dictionary; empty when the file is missing or broken.
    const Dictionary& infoDictionary() const { return info_; }
    std::optional<Value> objectForInfoDictionaryKey(const std::string& key) const;

  private:
    Bundle(std::string bundlePath, std::filesystem::path resolvedPath, Dictionary info)
        : bundlePath_(std::move(bundlePath)), resolvedPath_(std::move(resolvedPath)), info_(std::move(info)) {
    }

    std::string bundlePath_;
    std::filesystem::path resolvedPath_;
    Dictionary info_;
};

} // namespace base
