#pragma once
// A copy of the staged device tree in a temporary folder for the life of the
// object: a scenario starts from a phone just installed, the tour from one just
// set up, and neither leaves anything behind (in the build or elsewhere).
#include <filesystem>
#include <memory>
#include <string>

namespace sim {

class ThrowawayDevice {
  public:
    // Nothing, with a one-line reason, when the copy cannot be made.
    static std::unique_ptr<ThrowawayDevice> make(bool firstRun, std::string* error);
    ThrowawayDevice(const ThrowawayDevice&) = delete;
    ThrowawayDevice& operator=(const ThrowawayDevice&) = delete;
    ~ThrowawayDevice();

    std::filesystem::path root() const { return folder_ / "device"; }

  private:
    explicit ThrowawayDevice(std::filesystem::path folder) : folder_(std::move(folder)) {}
    std::filesystem::path folder_;
};

} // namespace sim
