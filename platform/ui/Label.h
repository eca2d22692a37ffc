#pragma once
// A view that draws text: a font by the platform's name, a colour, an
// alignment and a number of lines. Text is centred vertically in the bounds,
// wraps at word boundaries when more than one line is allowed, and a line
// that does not fit is cut short with "…" (the platform's truncating tail).
// Newlines start a new line only when more than one line is allowed.
//
// Like the platform's labels it takes no touches by default. Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/View.h"

namespace ui {

// The platform's raw values.
enum class TextAlignment : int { Left = 0, Center = 1, Right = 2 };

class Label : public View {
  public:
    // The platform's label font: the system font at 17 points.
    static constexpr double kDefaultFontSize = 17;

    explicit Label(gfx::Rect frame = {});

    const std::string& text() const { return text_; }
    void setText(std::string text);
    const gfx::FontRef& font() const { return font_; }
    // Nothing restores the default font.
    void setFont(gfx::FontRef font);
    gfx::Color textColor() const { return textColor_; }
    void setTextColor(gfx::Color color);
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment alignment);
    // 0 = as many as needed. Default 1.
    int numberOfLines() const { return numberOfLines_; }
    void setNumberOfLines(int lines);

    // The lines the text takes at a width (points; 0 or less = unbounded),
    // each already wrapped and cut short as it will be drawn.
    std::vector<std::string> linesForWidth(double width) const;
    // Width of the text on one line, uncut (points).
    double textWidth() const;
    double lineHeight() const;

    // The text's size wrapped at size.width (0 = unbounded).
    gfx::Size sizeThatFits(gfx::Size size) const override;
    void drawContent(gfx::DrawingContext& context, const PresentationState& state) const override;
    bool hasContent() const override { return !text_.empty(); }
    // Text taller than the bounds spills above and below them, as drawn.
    gfx::Rect contentExtent(const PresentationState& state) const override;
    std::string className() const override { return "Label"; }

  protected:
    // Called after the text or font changed.
    virtual void textDidChange() {}
    // Top of the first of `lineCount` lines centred vertically in `bounds`.
    double firstLineTop(const gfx::Rect& bounds, size_t lineCount) const;
    // The whole text as one line, laid out once per text and font.
    const gfx::TextLayout& fullLine() const;

  private:
    void invalidateText();
    double measure(const std::string& line) const;
    std::string truncated(const std::string& line, double width) const;
    std::vector<std::string> wrapParagraph(const std::string& paragraph, double width) const;
    // Left edge of a line of that width in `bounds`, by the alignment.
    double lineLeft(const gfx::Rect& bounds, double lineWidth) const;
    // The lines as drawn at a width, laid out again only when the width or the text changed.
    const std::vector<std::unique_ptr<gfx::TextLayout>>& linesDrawnAt(double width) const;

    std::string text_;
    gfx::FontRef font_;
    gfx::Color textColor_ = gfx::Color::black();
    TextAlignment alignment_ = TextAlignment::Left;
    int numberOfLines_ = 1;
    mutable std::unique_ptr<gfx::TextLayout> fullLine_;
    // The lines last drawn, kept while text, font, line count and width stay.
    mutable double drawnWidth_ = -1;
    mutable std::vector<std::unique_ptr<gfx::TextLayout>> drawnLines_;
};

} // namespace ui
