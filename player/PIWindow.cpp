/*
 * Sets up a clear, clipping window between the status bar and alert levels, and leaves its hit
 * test to TLBaseView's check.
 */
#include "player/PIWindow.h"

#include "common/TLBaseView.h"

PIWindow::PIWindow(gfx::Rect frame) : ui::Window(frame) {
    setClipsToBounds(true);
    setBackgroundColor(gfx::Color::clear());
    layer().setMasksToBounds(true);
    setWindowLevel(kLevel);
    setAlpha(1.0);
}

bool PIWindow::pointInside(gfx::Point point, const ui::Event* event) {
    return TLBaseView::subviewTakesTouch(*this, point, event);
}
