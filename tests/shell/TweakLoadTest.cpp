// The built tweak loaded as the shell loads it: the listener registers, the
// three shell methods are replaced, and the first home-screen layout then
// makes the controller as a child of the root folder controller.
#include "platform/activator/LAActivator.h"
#include "platform/base/DeviceRoot.h"
#include "platform/base/SystemLog.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/runtime/KeyValue.h"
#include "platform/runtime/TweakLoader.h"
#include "platform/springboard/SBIconController.h"
#include "platform/springboard/SBIconScrollView.h"
#include "platform/springboard/SBRootFolderController.h"
#include "platform/springboard/SpringBoard.h"
#include "platform/ui/Window.h"
#include "support/StagedDeviceCopy.h"

#include <gtest/gtest.h>

TEST(TLTweakLoadTest, LoadRegistersListenersAndHooksThenTheFirstLayoutMakesTheController) {
    base::SystemLog::shared().setMirrorsToStderr(false);
    // Set before the load, because the tweak opens its settings bundle under this root and the
    // icons checked below come from that bundle.
    base::DeviceRoot::setPath(testsupport::stagedDeviceCopy());
    // The classes are registered and their own implementations noted before the load; afterwards
    // there would be nothing to compare the replacements with.
    rt::Class* icon = SBIconController::registerClass();
    rt::Class* scroll = SBIconScrollView::registerClass();
    rt::Class* shell = SpringBoard::registerClass();
    auto ownLayout =
        icon->method<SBIconController::PerformInitialLayoutIMP>(SBIconController::kPerformInitialLayout);
    auto ownScroll = scroll->method<SBIconScrollView::LayoutSubviewsIMP>(SBIconScrollView::kLayoutSubviews);
    auto ownFront = shell->method<SpringBoard::FrontDisplayDidChangeIMP>(SpringBoard::kFrontDisplayDidChange);

    ASSERT_TRUE(rt::TweakLoader::loadLibrary(TL_TWEAK_LIBRARY));

    // The whole list is compared, without filtering by prefix, so the load must leave these four
    // names in this order and no others.
    EXPECT_EQ(LAActivator::sharedInstance()->listenerNames(),
              (std::vector<std::string>{"com.tunelet12.show", "com.tunelet12.show-grabber",
                                        "com.tunelet12.hide", "com.tunelet12.toggleshowing"}));
    EXPECT_NE(
        icon->method<SBIconController::PerformInitialLayoutIMP>(SBIconController::kPerformInitialLayout),
        ownLayout);
    EXPECT_NE(scroll->method<SBIconScrollView::LayoutSubviewsIMP>(SBIconScrollView::kLayoutSubviews),
              ownScroll);
    EXPECT_NE(shell->method<SpringBoard::FrontDisplayDidChangeIMP>(SpringBoard::kFrontDisplayDidChange),
              ownFront);
    // The settings bundle was opened after the listener registered: the listing has icons.
    for (const auto& info : LAActivator::sharedInstance()->listenerInfos())
        EXPECT_TRUE(info.hasIcon) << info.name;

    auto rootFolder = std::make_shared<SBRootFolderController>(std::vector<SBRootFolderController::Apps>{{}},
                                                               SBRootFolderController::Apps{}, nullptr);
    SBIconController controller(std::make_shared<ui::Window>(), rootFolder);
    // An ordinary call on the object, yet it has to end in the replacement: the child checked next
    // comes from the tweak, not from the shell's own layout.
    controller._performInitialLayoutWithOrientation(1);
    ASSERT_EQ(rootFolder->childViewControllers().size(), 1u);
    auto child = rootFolder->childViewControllers().front();
    // The test includes no header of the tweak, so it inspects the child through the runtime, by
    // class name and by key.
    rt::Class* cls = rt::classOf(*child);
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->name(), "TLViewController");
    auto mode = rt::valueForKey(*child, "mode");
    // Must hold before the dereference below, where std::get throws if the key's value is of a
    // kind other than base::Value.
    ASSERT_TRUE(mode);
    EXPECT_EQ(std::get<base::Value>(*mode).asInteger(), 0);
}
