// A defaults domain file of arbitrary bytes, read by a store the way the
// player and the settings bundle read it: every key through every typed getter.
#include "platform/base/DeviceRoot.h"
#include "platform/base/SystemLog.h"
#include "platform/base/UserDefaults.h"
#include "tests/support/TemporaryDeviceRoot.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

const char* const kDomain = "com.vantor.tunelet12";
std::filesystem::path domainFile;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The folder goes when the process exits.
    static testsupport::TemporaryDeviceRoot device("tl-fuzz-defaults");
    domainFile =
        *base::DeviceRoot::resolve(std::string("/var/mobile/Library/Preferences/") + kDomain + ".plist");
    std::filesystem::create_directories(domainFile.parent_path());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        std::ofstream out(domainFile, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    auto store = base::UserDefaults::initWithSuiteName(kDomain);
    if (!store)
        __builtin_trap();
    volatile double sink = 0;
    for (const auto& [key, value] : store->dictionaryRepresentation()) {
        (void)value;
        if (!store->objectForKey(key))
            __builtin_trap();
        sink = sink + double(store->integerForKey(key)) + store->boolForKey(key) + store->floatForKey(key) +
               store->doubleForKey(key);
    }
    (void)sink;
    base::SystemLog::shared().clear();
    return 0;
}
