/*
 * Breaks text into lines that fit a width, then measures or draws them. Two layouts are cached:
 * fullLine_, the whole text on one line, which supplies the line height, and drawnLines_, the
 * lines for the width in drawnWidth_. A change of text or font drops both, a change of line count
 * only the drawn lines. Colour and alignment are applied while drawing, so changing them needs
 * just a redraw. contentExtent and drawContent step through the same cached lines with the same
 * position helpers and must stay in step.
 */
#include "platform/ui/Label.h"

#include <algorithm>

#include "platform/graphics/DrawingContext.h"

namespace ui {
namespace {

const char* const kEllipsis = "\u2026";

// Byte offsets where a UTF-8 code point starts, plus the end.
std::vector<size_t> codePointStarts(const std::string& s) {
    std::vector<size_t> starts;
    // Continuation bytes have 10 as their top two bits and are skipped: "aé" takes three bytes and
    // gives {0, 1, 3}. An empty string gives {0}.
    for (size_t i = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80)
            starts.push_back(i);
    starts.push_back(s.size());
    return starts;
}

std::string trimmedRight(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// Keeps empty parts, so "a\n\nb" gives "a", "" and "b" and a blank line survives. An empty string
// gives one empty part.
std::vector<std::string> split(const std::string& s, char separator) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t at; (at = s.find(separator, from)) != std::string::npos; from = at + 1)
        parts.push_back(s.substr(from, at - from));
    parts.push_back(s.substr(from));
    return parts;
}

} // namespace

Label::Label(gfx::Rect frame) : View(frame), font_(gfx::Font::system(kDefaultFontSize)) {
    setUserInteractionEnabled(false);
}

void Label::invalidateText() {
    fullLine_.reset();
    // Marks the drawn lines stale, so that the next linesDrawnAt for a real width builds them
    // again.
    drawnWidth_ = -1;
    setNeedsDisplay();
    // Comes after the caches are dropped, so an override that asks for fullLine gets the new text
    // and font.
    textDidChange();
}

void Label::setText(std::string text) {
    if (text == text_)
        return;
    text_ = std::move(text);
    invalidateText();
}

void Label::setFont(gfx::FontRef font) {
    if (!font)
        font = gfx::Font::system(kDefaultFontSize);
    if (font == font_)
        return;
    font_ = std::move(font);
    invalidateText();
}

void Label::setTextColor(gfx::Color color) {
    if (color == textColor_)
        return;
    textColor_ = color;
    setNeedsDisplay();
}

void Label::setTextAlignment(TextAlignment alignment) {
    if (alignment == alignment_)
        return;
    alignment_ = alignment;
    setNeedsDisplay();
}

void Label::setNumberOfLines(int lines) {
    // A negative count becomes 0, which means no limit.
    lines = std::max(lines, 0);
    if (lines == numberOfLines_)
        return;
    numberOfLines_ = lines;
    drawnWidth_ = -1;
    setNeedsDisplay();
}

const gfx::TextLayout& Label::fullLine() const {
    if (!fullLine_) {
        std::string line = text_;
        // The layout holds a single line, so newlines are turned into spaces; linesForWidth relies
        // on this when one line is allowed.
        std::replace(line.begin(), line.end(), '\n', ' ');
        fullLine_ = std::make_unique<gfx::TextLayout>(std::move(line), font_);
    }
    return *fullLine_;
}

double Label::textWidth() const {
    return fullLine().size().width;
}

double Label::lineHeight() const {
    return fullLine().size().height;
}

double Label::measure(const std::string& line) const {
    return gfx::TextLayout(line, font_).size().width;
}

std::string Label::truncated(const std::string& line, double width) const {
    if (width <= 0 || measure(line) <= width)
        return line;
    const auto starts = codePointStarts(line);
    // Largest prefix (in code points) that still fits with the ellipsis after it.
    size_t lo = 0, hi = starts.size() - 1;
    // lo and hi count the code points kept. mid is rounded up because with lo 3 and hi 4 a
    // rounded-down mid would be 3, and lo = mid would loop forever. If no prefix fits, lo stays 0
    // and the ellipsis is returned alone, even if it is wider than the line.
    while (lo < hi) {
        const size_t mid = (lo + hi + 1) / 2;
        if (measure(trimmedRight(line.substr(0, starts[mid])) + kEllipsis) <= width)
            lo = mid;
        else
            hi = mid - 1;
    }
    return trimmedRight(line.substr(0, starts[lo])) + kEllipsis;
}

std::vector<std::string> Label::wrapParagraph(const std::string& paragraph, double width) const {
    std::vector<std::string> lines;
    std::string current;
    for (const std::string& word : split(paragraph, ' ')) {
        // Empty words come from repeated spaces. After other text they put the extra space back;
        // at the start of a line they add nothing, so leading spaces vanish.
        const std::string candidate = current.empty() ? word : current + " " + word;
        if (measure(candidate) <= width) {
            current = candidate;
            continue;
        }
        if (!current.empty())
            lines.push_back(current);
        current = word;
        // A word wider than the line is broken between code points.
        while (measure(current) > width) {
            const auto starts = codePointStarts(current);
            // A single code point that is too wide stays as it is, since it cannot be split and
            // the loop would never end.
            if (starts.size() <= 2)
                break;
            // At least one code point is taken, so the loop advances, and at least one is left
            // over. With room for 4 equal letters, a word of 10 becomes 4, 4 and 2, and the last 2
            // stay in current so that the next word can join them.
            size_t fit = 1;
            while (fit + 1 < starts.size() - 1 && measure(current.substr(0, starts[fit + 1])) <= width)
                ++fit;
            lines.push_back(current.substr(0, starts[fit]));
            current = current.substr(starts[fit]);
        }
    }
    lines.push_back(current);
    return lines;
}

std::vector<std::string> Label::linesForWidth(double width) const {
    if (text_.empty())
        return {};
    if (numberOfLines_ == 1)
        return {truncated(fullLine().text(), width)};
    std::vector<std::string> lines;
    for (const std::string& paragraph : split(text_, '\n')) {
        if (width <= 0) {
            lines.push_back(paragraph);
            continue;
        }
        for (auto& line : wrapParagraph(paragraph, width))
            lines.push_back(std::move(line));
    }
    const size_t limit = static_cast<size_t>(numberOfLines_);
    // The last allowed line takes all the remaining text before it is cut: with a limit of 2,
    // lines "a", "b", "c" become "a" and "b c". The test for a limit above 0 also keeps limit - 1
    // from wrapping around.
    if (limit > 0 && lines.size() > limit) {
        std::string rest;
        for (size_t i = limit - 1; i < lines.size(); ++i)
            rest += (rest.empty() ? "" : " ") + lines[i];
        lines.resize(limit);
        lines.back() = truncated(rest, width);
    }
    return lines;
}

gfx::Size Label::sizeThatFits(gfx::Size size) const {
    if (text_.empty())
        return {};
    double widest = 0;
    // Only the width constrains the result; size.height is not used, so the answer can be taller
    // than the size passed in.
    const auto lines = linesForWidth(size.width);
    for (const auto& line : lines)
        widest = std::max(widest, measure(line));
    return {widest, lineHeight() * lines.size()};
}

// The result lies above the bounds when the lines are taller: three lines of 20 in a height of 40
// start 10 above the top.
double Label::firstLineTop(const gfx::Rect& bounds, size_t lineCount) const {
    return bounds.minY() + (bounds.height() - lineHeight() * lineCount) / 2;
}

const std::vector<std::unique_ptr<gfx::TextLayout>>& Label::linesDrawnAt(double width) const {
    // The returned reference is to the cache itself, so its contents change on the next call with
    // another width.
    if (drawnWidth_ != width) {
        drawnWidth_ = width;
        drawnLines_.clear();
        for (const auto& line : linesForWidth(width))
            drawnLines_.push_back(std::make_unique<gfx::TextLayout>(line, font_));
    }
    return drawnLines_;
}

double Label::lineLeft(const gfx::Rect& bounds, double lineWidth) const {
    if (alignment_ == TextAlignment::Center)
        return bounds.minX() + (bounds.width() - lineWidth) / 2;
    if (alignment_ == TextAlignment::Right)
        return bounds.maxX() - lineWidth;
    return bounds.minX();
}

gfx::Rect Label::contentExtent(const PresentationState& state) const {
    const gfx::Rect& bounds = state.bounds;
    const auto& lines = linesDrawnAt(bounds.width());
    gfx::Rect extent = bounds;
    // Ink may reach a little past a line's logical box (accents, descenders, overhangs).
    const double ink = lineHeight() / 4;
    double y = firstLineTop(bounds, lines.size());
    for (const auto& layout : lines) {
        const double w = layout->size().width;
        // A negative inset enlarges the box: with a line height of 20 it grows by 5 on each side.
        extent = extent.unionWith(gfx::Rect(lineLeft(bounds, w), y, w, lineHeight()).insetBy(-ink, -ink));
        y += lineHeight();
    }
    return extent;
}

void Label::drawContent(gfx::DrawingContext& context, const PresentationState& state) const {
    const gfx::Rect& bounds = state.bounds;
    const auto& lines = linesDrawnAt(bounds.width());
    double y = firstLineTop(bounds, lines.size());
    for (const auto& layout : lines) {
        layout->draw(context, {lineLeft(bounds, layout->size().width), y}, textColor_);
        y += lineHeight();
    }
}

} // namespace ui
