/*
 * Splits label text into lines and checks the pieces by measuring them again. linesForWidth
 * supplies the lines, and widthOf lays each one out in the label's own font, so most limits are
 * compared as widths and do not depend on fixed glyph sizes. The last test ties the fitting size
 * to the same text and line metrics.
 */
#include <gtest/gtest.h>

#include "platform/graphics/TextLayout.h"
#include "platform/ui/Label.h"

using namespace ui;

namespace {

double widthOf(const std::string& text, const gfx::FontRef& font) {
    return gfx::TextLayout(text, font).size().width;
}

} // namespace

TEST(UiLabel, OneLineCutShortWithEllipsisOnlyWhenTooWide) {
    Label label({0, 0, 200, 20});
    label.setFont(gfx::Font::named(".SFUIText-Medium", 12));
    label.setText("Short");
    EXPECT_EQ(label.linesForWidth(200), std::vector<std::string>{"Short"});

    label.setText("A title far too long for the little label it is in");
    const auto lines = label.linesForWidth(80);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].ends_with("\u2026")) << lines[0];
    EXPECT_LE(widthOf(lines[0], label.font()), 80);
    // The ellipsis takes three bytes in UTF-8, so dropping the last three leaves the kept text,
    // which must be a prefix of the original.
    EXPECT_TRUE(std::string(label.text()).starts_with(lines[0].substr(0, lines[0].size() - 3)));
    // Unbounded width never cuts.
    EXPECT_EQ(label.linesForWidth(0), std::vector<std::string>{label.text()});
}

TEST(UiLabel, TruncationNeverSplitsAUtf8CodePoint) {
    Label label;
    label.setText(
        "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9");
    for (double width : {5.0, 20.0, 33.0, 47.0}) {
        // at(0) throws on an empty result, so even a width of 5 has to yield a line.
        const std::string line = label.linesForWidth(width).at(0);
        // Every é is two bytes and the ellipsis three: anything else means a cut mid-character.
        EXPECT_EQ((line.size() - 3) % 2, 0u) << width;
    }
}

TEST(UiLabel, WrapsWordsUpToTheLineLimit) {
    Label label;
    label.setFont(gfx::Font::system(14));
    label.setText("one two three four five six seven eight nine ten");
    // The extra point keeps rounding from pushing "three" down a line, yet is too little to let "
    // four" in.
    const double width = widthOf("one two three", label.font()) + 1;

    // Zero lifts the line limit.
    label.setNumberOfLines(0);
    const auto all = label.linesForWidth(width);
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(all[0], "one two three");
    std::string joined;
    for (const auto& l : all)
        joined += (joined.empty() ? "" : " ") + l;
    // Joining with single spaces must rebuild the text: a wrap may drop the space at the break but
    // no word.
    EXPECT_EQ(joined, label.text());
    for (const auto& l : all)
        EXPECT_LE(widthOf(l, label.font()), width) << l;

    label.setNumberOfLines(2);
    const auto two = label.linesForWidth(width);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0], "one two three");
    EXPECT_TRUE(two[1].ends_with("\u2026")) << two[1];

    // A newline starts a line only when several lines are allowed.
    label.setText("top\nbottom");
    EXPECT_EQ(label.linesForWidth(500), (std::vector<std::string>{"top", "bottom"}));
    // With a single line the newline turns into a space, so nothing after it is lost.
    label.setNumberOfLines(1);
    EXPECT_EQ(label.linesForWidth(500), std::vector<std::string>{"top bottom"});
    // A word wider than the line breaks between letters instead of overflowing.
    label.setNumberOfLines(0);
    label.setText("Supercalifragilistic");
    for (const auto& l : label.linesForWidth(30))
        EXPECT_LE(widthOf(l, label.font()), 30) << l;
}

TEST(UiLabel, SizeThatFitsMatchesTheText) {
    Label label;
    EXPECT_EQ(label.sizeThatFits({100, 100}), gfx::Size{});
    label.setText("12:34");
    // A width of zero counts as unbounded here too, so the text stays on one line.
    const gfx::Size size = label.sizeThatFits({0, 0});
    EXPECT_DOUBLE_EQ(size.width, label.textWidth());
    EXPECT_DOUBLE_EQ(size.height, label.lineHeight());
    EXPECT_GT(size.width, 0);
}
