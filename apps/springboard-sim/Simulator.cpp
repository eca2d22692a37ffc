/*
 * Drives the simulated phone on the main run loop, which the toolkit, the shell and this class
 * share. The constructor settles the device root and the clock, boot starts the shell and then
 * makes the renderer and the touch player, and the inputs turn the loop before returning so that
 * their effects have taken place. Boot has to come before play, which does nothing without the
 * touch player.
 */
#include "apps/springboard-sim/Simulator.h"

#include "platform/base/Clock.h"
#include "platform/base/DeviceRoot.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SystemLog.h"
#include "platform/mediaremote/DemoPlayer.h"
#include "platform/mediaremote/MediaRemoteService.h"
#include "platform/render/Renderer.h"
#include "platform/springboard/Shell.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TouchSequences.h"

namespace sim {

Simulator::Simulator(bool virtualTime, const std::optional<std::filesystem::path>& deviceRoot)
    : virtualTime_(virtualTime) {
    // Made absolute here, so a later change of working directory cannot move the device root.
    if (deviceRoot)
        base::DeviceRoot::setPath(std::filesystem::absolute(*deviceRoot));
    if (virtualTime_)
        base::RunLoop::main().setClock(std::make_shared<base::VirtualClock>());
}

Simulator::~Simulator() = default;

void Simulator::boot(ui::DeviceProfile device, const std::vector<std::string>& leftOutClasses) {
    // A second boot changes nothing: its device and left-out classes are ignored.
    if (isBooted())
        return;
    springboard::BootOptions options;
    options.device = device;
    options.leftOutClasses = leftOutClasses;
    springboard::Shell::shared().boot(options);
    // Storing the time is what turns isBooted() true, so a boot that throws earlier leaves it
    // false.
    bootTime_ = base::RunLoop::main().now();
    renderer_ = std::make_unique<render::Renderer>(ui::Application::shared(), ui::Screen::main(),
                                                   base::RunLoop::main().clock());
    touches_ = std::make_unique<ui::TouchSequencePlayer>();
    base::RunLoop::main().runUntilIdle();
}

void Simulator::advance(double seconds) {
    base::RunLoop& loop = base::RunLoop::main();
    if (seconds > 0)
        loop.runFor(seconds);
    loop.runUntilIdle();
}

void Simulator::play(const ui::TouchSequence& sequence) {
    if (!touches_)
        return;
    touches_->play(sequence);
    // One more sample interval lets the lift's follow-up work run.
    advance(sequence.duration() + ui::TouchSequence::kStepInterval);
}

bool Simulator::music(const std::string& command) {
    // False stands for two cases, no demo player or an unknown command, and the loop is not run
    // for either.
    const auto& player = MediaRemoteService::shared().demoPlayer();
    if (!player)
        return false;
    if (command == "play")
        player->play();
    else if (command == "pause")
        player->pause();
    else if (command == "toggle")
        player->togglePlayPause();
    else if (command == "next")
        player->next();
    else if (command == "previous")
        player->previous();
    else if (command == "stop")
        player->stop();
    else
        return false;
    base::RunLoop::main().runUntilIdle();
    return true;
}

render::Renderer& Simulator::renderer() {
    // Reached before boot only; boot then puts a new renderer in its place, so a reference from
    // here must not be kept across it.
    if (!renderer_)
        renderer_ = std::make_unique<render::Renderer>(ui::Application::shared(), ui::Screen::main(),
                                                       base::RunLoop::main().clock());
    return *renderer_;
}

bool Simulator::writeScreenshot(const std::filesystem::path& path) {
    // Work already due runs first, so the picture shows its results.
    base::RunLoop::main().runUntilIdle();
    renderer().renderAll();
    // Into an existing folder only: a mistyped path must not leave folders behind.
    return renderer().writeScreenPng(path);
}

} // namespace sim
