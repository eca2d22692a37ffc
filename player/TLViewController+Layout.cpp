// TLViewController: the layout pass and the geometry it places the player by.
#include "player/TLViewController.h"

#include "common/TLBaseView.h"
#include "common/TLShellServices.h"
#include "platform/base/SystemLog.h"
#include "platform/ui/Application.h"
#include "player/PIWindow.h"
#include "player/PlayerState.h"

#include <cmath>

// The order matters: layoutTunelet reads its parent's bounds, so the root view, window and
// container must have their frames first.
void TLViewController::viewWillLayoutSubviews() {
    layoutHomeScreenBaseView();
    if (mode_ == PresentationMode::SystemWide)
        layoutWindow();
    layoutContainerView();
    layoutTunelet();
    if (isDisplayingApp_)
        layoutAppView();
    NSLog("1234");
}

void TLViewController::layoutHomeScreenBaseView() {
    double statusBar = ui::Application::shared().statusBarFrame().size.height;
    gfx::Size page = homeScreenView_ ? homeScreenView_->frame().size : gfx::Size{};
    auto root = view();
    // Page 1 of 375-point pages starts at x = 375. With a status bar of 20 and a page height of
    // 667, the view runs from -20 for 687 points, so its bottom stays at 667.
    root->setFrame({page.width * selectedHomePage, -statusBar, page.width, page.height + statusBar});
    if (containerView)
        root->bringSubviewToFront(containerView);
}

void TLViewController::layoutWindow() {
    if (window_)
        window_->rotateToOrientation(ui::InterfaceOrientation(TLShellServices::frontInterfaceOrientation()),
                                     0.3);
}

void TLViewController::layoutContainerView() {
    if (!containerView)
        return;
    // Without a parent the container keeps its old frame.
    if (auto parent = containerView->superview())
        containerView->setFrame(parent->bounds());
    containerView->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
    containerView->setTranslatesAutoresizingMaskIntoConstraints(true);
}

gfx::Point TLViewController::centerRef() const {
    return isGrabber_ ? grabberCenterRef : tuneletCenterRef;
}

float TLViewController::scale() const {
    return isGrabber_ ? grabberScale_ : tuneletScale;
}

// The scale is applied before the frame is read, because the frame's size reflects the transform
// and the free room depends on the scaled size. In a room 375 wide, a player 175 wide with
// reference 0.5 gets its centre at 200 * 0.5 + 88 = 188.
void TLViewController::layoutTunelet() {
    if (!tuneletView_)
        return;
    double s = scale();
    tuneletView_->setTransform(gfx::AffineTransform::makeScale(s, s));
    auto parent = tuneletView_->superview();
    if (!parent)
        return;
    gfx::Size room = parent->bounds().size;
    gfx::Size size = tuneletView_->frame().size;
    gfx::Point ref = centerRef();
    tuneletView_->setCenter({std::floor(room.width - size.width) * ref.x + std::ceil(size.width * 0.5),
                             std::floor(room.height - size.height) * ref.y + std::ceil(size.height * 0.5)});
}
