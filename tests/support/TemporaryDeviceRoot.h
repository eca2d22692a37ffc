#pragma once
// A fresh, empty device root in a temporary folder for as long as the object
// lives, with the system log kept quiet and emptied. The folder is removed and
// the log mirrored to stderr again when the object goes.
#include "platform/base/DeviceRoot.h"
#include "platform/base/SystemLog.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace testsupport {

class TemporaryDeviceRoot {
  public:
    explicit TemporaryDeviceRoot(const std::string& prefix) {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (!mkdtemp(pattern.data())) {
            std::perror("cannot make a temporary device root");
            std::abort();
        }
        path_ = std::filesystem::canonical(pattern);
        base::DeviceRoot::setPath(path_);
        base::SystemLog::shared().setMirrorsToStderr(false);
        base::SystemLog::shared().clear();
    }
    ~TemporaryDeviceRoot() {
        base::DeviceRoot::setPath({});
        base::SystemLog::shared().setMirrorsToStderr(true);
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TemporaryDeviceRoot(const TemporaryDeviceRoot&) = delete;
    TemporaryDeviceRoot& operator=(const TemporaryDeviceRoot&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

} // namespace testsupport
