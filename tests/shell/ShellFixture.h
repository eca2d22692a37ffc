/*
 * Gives each test, on top of PlayerFixture, a fresh springboard, root folder and icon controller,
 * and makes the springboard and icon controller the shared instances of their registered classes.
 * The registry is restored at both ends of a test, so a class one test leaves out is back for the
 * next.
 */
#pragma once
// The shell's classes and objects the hooks act on, with the tweak's hooks
// installed once per process (installing twice would make a hook its own
// previous implementation).
#include "../player/PlayerFixture.h"

#include "platform/runtime/ClassRegistry.h"
#include "platform/springboard/SBIconController.h"
#include "platform/springboard/SBRootFolderController.h"
#include "platform/springboard/SpringBoard.h"
#include "platform/ui/Window.h"
#include "shell/TLShellHooks.h"

class ShellFixture : public PlayerFixture {
  protected:
    std::shared_ptr<SpringBoard> springBoard;
    std::shared_ptr<SBIconController> iconController;
    std::shared_ptr<SBRootFolderController> rootFolder;

    void SetUp() override {
        PlayerFixture::SetUp();
        rt::ClassRegistry::shared().restoreAll();
        springBoard = std::make_shared<SpringBoard>();
        // The lambda holds its own shared pointer, so the registered instance can't dangle while
        // the registry keeps it.
        SpringBoard::registerClass()->setSharedInstance<SpringBoard>([sb = springBoard] { return sb; });
        rootFolder = std::make_shared<SBRootFolderController>(std::vector<SBRootFolderController::Apps>{{}},
                                                              SBRootFolderController::Apps{}, nullptr);
        iconController = std::make_shared<SBIconController>(std::make_shared<ui::Window>(), rootFolder);
        SBIconController::registerClass()->setSharedInstance<SBIconController>(
            [ic = iconController] { return ic; });
        SBIconScrollView::registerClass();
        // A local static is initialised once, on the first SetUp, after the classes above are
        // registered.
        static const bool installed = (TLShellHooks::install(), true);
        (void)installed;
    }

    void TearDown() override {
        rt::ClassRegistry::shared().restoreAll();
        PlayerFixture::TearDown();
    }
};
