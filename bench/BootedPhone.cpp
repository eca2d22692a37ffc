#include "BootedPhone.h"
#include "StagedDeviceRoot.h"

#include <cstdio>
#include <filesystem>

#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "platform/springboard/SBIconScrollView.h"
#include "platform/springboard/Shell.h"
#include "player/PlayerState.h"
#include "player/TLViewController.h"
#include "shell/ProcessState.h"
#include "shell/TLShellHooks.h"

BootedPhone::BootedPhone(const char* name) : device(name) {
    for (const char* folder : {"Library/Application Support/Tunelet", "Library/Tunelet"}) {
        std::error_code ec;
        std::filesystem::create_directories(device.path() / folder, ec);
        std::filesystem::copy(stagedDeviceRoot() / folder, device.path() / folder,
                              std::filesystem::copy_options::recursive, ec);
        // Without them the player shows no default artwork and the rebuild decodes nothing.
        if (ec)
            std::fprintf(stderr, "%s: no %s in the staged device tree (%s)\n", name, folder,
                         ec.message().c_str());
    }
    base::RunLoop::main().setClock(std::make_shared<base::VirtualClock>());
    auto& shell = springboard::Shell::shared();
    shell.boot({.deviceRoot = device.path(), .loadTweaks = false});
    auto store = base::UserDefaults::initWithSuiteName(TLViewController::kDomain);
    store->setObject("addToHomescreen", base::Value(true));
    store->synchronize();
    // The tweak's part of the shell's first home-screen layout, as its hook runs it: the
    // controller is made on the shell's own icon scroll view.
    TLShellHooks::performInitialLayout(*shell.iconController(), 1);
    controller = tuneletViewController.get();
    if (!controller)
        return;
    root = controller->view();
    // The home screen shows the page the player lies on, as when a person looks at it.
    if (auto pages = std::dynamic_pointer_cast<SBIconScrollView>(controller->homeScreenView()))
        pages->scrollToPage(selectedHomePage, false);
    settle();
}

void BootedPhone::settle() {
    base::RunLoop::main().runFor(1);
}

void BootedPhone::placeIn(PresentationMode mode) {
    if (controller->mode() == mode)
        return;
    if (mode == PresentationMode::SystemWide)
        controller->addToSystemWideAsGrabber(false);
    else
        controller->removeFromSystemWide();
    settle();
}
