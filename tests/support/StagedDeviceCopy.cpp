#include "support/StagedDeviceCopy.h"

#include "platform/base/UserDevice.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

namespace testsupport {

namespace {

class Copy {
  public:
    Copy() : owner_(getpid()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "tl-test-device-XXXXXX").string();
        std::string error = "cannot make a temporary folder";
        if (mkdtemp(pattern.data())) {
            folder_ = pattern;
            root_ = folder_ / "device";
            if (base::UserDevice::copyStagedTree(root_, false, &error)) {
                setenv("TUNELET_DEVICE_ROOT", root_.c_str(), 1);
                return;
            }
        }
        std::fprintf(stderr, "no device copy for the tests: %s\n", error.c_str());
        std::abort();
    }
    ~Copy() {
        // A forked child that ends with exit() leaves the copy to its parent.
        if (getpid() != owner_)
            return;
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    const std::filesystem::path& root() const { return root_; }

  private:
    pid_t owner_;
    std::filesystem::path folder_, root_;
};

} // namespace

const std::filesystem::path& stagedDeviceCopy() {
    static Copy copy;
    return copy.root();
}

namespace {
// Made before main, so that nothing in the process sees the staged tree as its device.
[[maybe_unused]] const bool kMade = !stagedDeviceCopy().empty();
} // namespace

} // namespace testsupport
