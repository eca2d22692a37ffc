/*
 * Builds the view above the rows as a centred, screen-wide label 100 points high, with the title
 * and, after a line break, any non-empty subtitle, and keeps it for headerLabel to return.
 */
#include "platform/preferences/QVHeaderListController.h"

#include "platform/graphics/Font.h"
#include "platform/ui/Screen.h"

std::shared_ptr<ui::View> QVHeaderListController::makeTableHeaderView() {
    // The list is loaded first so its title is known.
    specifiers();
    headerLabel_ =
        std::make_shared<ui::Label>(gfx::Rect{{0, 0}, {ui::Screen::main().bounds().size.width, 100}});
    headerLabel_->setTextAlignment(ui::TextAlignment::Center);
    headerLabel_->setNumberOfLines(0);
    headerLabel_->setFont(gfx::Font::system(24));
    std::string text = title();
    if (!subtitle().empty())
        text += "\n" + subtitle();
    headerLabel_->setText(text);
    return headerLabel_;
}
