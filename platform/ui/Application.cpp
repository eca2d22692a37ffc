/*
 * Keeps a weak list of shown windows and answers questions about window order, status bar and
 * idiom from it and the main screen. Windows report themselves through windowShown and
 * windowHidden, and windows() turns the list into strong pointers, leaving out dead and hidden
 * ones. Touches pass straight on to the TouchDispatcher.
 */
#include "platform/ui/Application.h"

#include <algorithm>

#include "platform/ui/Screen.h"
#include "platform/ui/TouchDispatcher.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {
constexpr double kStatusBarHeight = 20;
constexpr double kStatusBarHeightNotched = 44;
} // namespace

Application& Application::shared() {
    static Application app;
    return app;
}

std::vector<std::shared_ptr<Window>> Application::windows() const {
    std::vector<std::shared_ptr<Window>> list;
    for (const auto& w : shown_)
        if (auto window = w.lock(); window && !window->isHidden())
            list.push_back(window);
    // Levels 0, 10, 0 with show orders 1, 2, 3 come out as orders 2, 3, 1.
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
        if (a->windowLevel() != b->windowLevel())
            return a->windowLevel() > b->windowLevel();
        return a->showOrder() > b->showOrder();
    });
    return list;
}

void Application::windowShown(const std::shared_ptr<Window>& window) {
    // Removing an earlier entry first keeps a window shown twice from being listed twice; expired
    // entries go in the same pass.
    std::erase_if(shown_, [&](const std::weak_ptr<Window>& w) {
        auto s = w.lock();
        return !s || s == window;
    });
    shown_.push_back(window);
}

void Application::windowHidden(const Window& window) {
    std::erase_if(shown_, [&](const std::weak_ptr<Window>& w) {
        auto s = w.lock();
        return !s || s.get() == &window;
    });
}

gfx::Rect Application::statusBarFrame() const {
    const Screen& screen = Screen::main();
    double height = screen.profile() == DeviceProfile::PhoneX ? kStatusBarHeightNotched : kStatusBarHeight;
    return {0, 0, screen.bounds().size.width, height};
}

UserInterfaceIdiom Application::userInterfaceIdiom() const {
    return Screen::main().isTablet() ? UserInterfaceIdiom::Pad : UserInterfaceIdiom::Phone;
}

namespace {
// Walks the whole controller tree. The loaded check comes before view() is called, so controllers
// whose view is not loaded are passed over while their children are still visited.
void markForLayout(ViewController& controller) {
    if (controller.isViewLoaded())
        controller.view()->setNeedsLayout();
    for (const auto& child : controller.childViewControllers())
        markForLayout(*child);
}
} // namespace

void Application::layOutRootViewControllers() {
    auto windows = this->windows(); // a layout pass may show or hide windows
    // All windows are marked before the first one lays out, and the strong pointers in the list
    // keep each window alive through both loops.
    for (const auto& window : windows)
        if (auto root = window->rootViewController())
            markForLayout(*root);
    for (const auto& window : windows)
        window->layoutIfNeeded();
}

void Application::sendTouches(const RawTouchEvent& event) {
    TouchDispatcher::shared().dispatch(event);
}

} // namespace ui
