#pragma once
// A fresh, empty device root per test, with the system log kept quiet and empty.
#include "platform/base/DeviceRoot.h"
#include "platform/base/SystemLog.h"
#include "platform/base/Value.h"
#include "support/TemporaryDeviceRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>

namespace base {
// Readable values in test failures.
inline void PrintTo(const Value& value, std::ostream* os) {
    *os << value.description();
}
} // namespace base

struct DeviceRootFixture : ::testing::Test {
    std::optional<testsupport::TemporaryDeviceRoot> device;
    std::filesystem::path root;

    void SetUp() override {
        device.emplace("tl-base");
        root = device->path();
    }
    void TearDown() override { device.reset(); }

    // Writes `bytes` at the phone path `phonePath` under the root.
    std::filesystem::path writeFile(const std::string& phonePath, const std::string& bytes) {
        auto path = root / phonePath.substr(1);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static std::string readFile(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static size_t logLinesContaining(const std::string& text) {
        size_t n = 0;
        for (auto& line : base::SystemLog::shared().lines())
            n += line.find(text) != std::string::npos;
        return n;
    }
};
