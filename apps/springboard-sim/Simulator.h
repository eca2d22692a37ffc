#pragma once
// The simulated phone in this process: clock, device root, boot of the shell
// with its tweaks, the renderer, and the inputs every mode shares (music
// commands, touch sequences, screenshots).
#include "platform/ui/Screen.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace render {
class Renderer;
}
namespace ui {
class TouchSequence;
class TouchSequencePlayer;
} // namespace ui

namespace sim {

class Simulator {
  public:
    // Headless runs use a virtual clock, so waits and animations take no real time.
    Simulator(bool virtualTime, const std::optional<std::filesystem::path>& deviceRoot);
    ~Simulator();

    void boot(ui::DeviceProfile device, const std::vector<std::string>& leftOutClasses);
    bool isBooted() const { return bootTime_.has_value(); }
    // Run loop clock time at boot (0 before).
    double bootTime() const { return bootTime_.value_or(0); }

    // Runs the loop for `seconds` (jumping on a virtual clock), then what is due.
    void advance(double seconds);
    // Plays a touch sequence to its end.
    void play(const ui::TouchSequence& sequence);

    // "play", "pause", "next", "previous", "stop", "toggle" on the Music app.
    bool music(const std::string& command);

    render::Renderer& renderer();
    bool writeScreenshot(const std::filesystem::path& path);

  private:
    bool virtualTime_;
    std::optional<double> bootTime_;
    std::unique_ptr<render::Renderer> renderer_;
    std::unique_ptr<ui::TouchSequencePlayer> touches_;
};

} // namespace sim
