#include "platform/base/SystemLog.h"
#include "platform/graphics/ImageContext.h"
#include "platform/graphics/TextLayout.h"

#include <cmath>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <optional>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

using namespace gfx;

TEST(GraphicsFont, SystemNamesMapToInterWeights) {
    struct Case {
        const char* name;
        int weight;
    } cases[] = {{".SFUIText", 400}, {".SFUIText-Medium", 500}, {".SFUIText-Semibold", 600}};
    for (const Case& c : cases) {
        FontRef font = Font::named(c.name, 14);
        EXPECT_EQ(font->family(), "Inter") << c.name;
        EXPECT_EQ(font->weight(), c.weight) << c.name;
        EXPECT_EQ(font->pointSize(), 14);
    }
    EXPECT_EQ(Font::named("DejaVu Sans", 12)->family(), "DejaVu Sans");
    EXPECT_EQ(Font::named(".SFUIText", NAN)->pointSize(), 0);
}

TEST(GraphicsTextLayout, MeasuresInPointsAndDrawsInsideItsBox) {
    TextLayout short_("Harlem", Font::named(".SFUIText-Semibold", 20));
    TextLayout long_("Harlem Shake", Font::named(".SFUIText-Semibold", 20));
    TextLayout big("Harlem", Font::named(".SFUIText-Semibold", 40));
    EXPECT_GT(short_.size().width, 20);
    EXPECT_GT(long_.size().width, short_.size().width);
    EXPECT_NEAR(big.size().width, 2 * short_.size().width, 0.5) << "unhinted metrics scale linearly";
    EXPECT_GT(short_.size().height, 20);
    EXPECT_LT(short_.size().height, 40);
    EXPECT_GT(short_.baseline(), 10);
    EXPECT_EQ(TextLayout("", nullptr).size().width, 0);

    // Drawn at a 2× scale: ink only inside the measured box, and some of it there.
    Size box = short_.size();
    ImageContext context({box.width + 20, box.height + 20}, 2);
    short_.draw(context.drawing(), {10, 10}, Color::rgba(0, 0, 1));
    ImageRef image = context.image();
    int inside = 0, outside = 0;
    for (int y = 0; y < image->pixelHeight(); ++y)
        for (int x = 0; x < image->pixelWidth(); ++x) {
            auto p = image->pixelAt(x, y);
            if (p[3] == 0)
                continue;
            EXPECT_EQ(p[0], 0);
            bool in = Rect(10, 10, box.width, box.height).insetBy(-1, -1).contains({x / 2.0, y / 2.0});
            (in ? inside : outside)++;
        }
    EXPECT_GT(inside, 100);
    EXPECT_EQ(outside, 0);
}

TEST(GraphicsFont, FallsBackToDejaVuWithOneLogLineWithoutInter) {
    // A font set holding only DejaVu, as on a machine without Inter.
    FcConfig* config = FcConfigCreate();
    ASSERT_TRUE(
        FcConfigAppFontAddDir(config, reinterpret_cast<const FcChar8*>("/usr/share/fonts/truetype/dejavu")));
    PangoFontMap* map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), config);
    FcConfigDestroy(config);
    pango_cairo_font_map_set_default(PANGO_CAIRO_FONT_MAP(map));
    g_object_unref(map);
    base::SystemLog::shared().clear();

    FontRef regular = Font::named(".SFUIText", 12);
    FontRef medium = Font::named(".SFUIText-Medium", 12);
    EXPECT_EQ(regular->family(), "DejaVu Sans");
    EXPECT_EQ(medium->family(), "DejaVu Sans");
    EXPECT_EQ(medium->weight(), 500);
    auto lines = base::SystemLog::shared().lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("DejaVu Sans"), std::string::npos);
    EXPECT_GT(TextLayout("Tunelet", regular).size().width, 10);

    pango_cairo_font_map_set_default(nullptr);
}

// Fontconfig keeps its caches in offset-encoded structures that the leak
// checker cannot follow, so they read as leaks at exit. Suppress only those.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace {

ImageRef drawnText(const TextLayout& layout, double scale, std::optional<Rect> clip) {
    ImageContext canvas({120, 30}, scale);
    if (clip)
        canvas.drawing().clipToRect(*clip);
    layout.draw(canvas.drawing(), {4, 2}, Color::black());
    return canvas.image();
}

} // namespace

// A line reused across contexts and frames: clipping through it keeps exactly the unclipped
// pixels inside the clip, and a layout drawn before at another scale draws like a fresh one.
TEST(GraphicsTextLayout, ReusedLineDrawsTheSameUnderAClipAndAtAnotherScale) {
    TextLayout line("Harlem Shake", Font::named(".SFUIText", 14));
    ImageRef whole = drawnText(line, 2, std::nullopt);
    // A strip through the middle of the glyphs, and one that only grazes the ink's right end.
    for (Rect strip : {Rect(20, 0, 10, 30), Rect(std::floor(4 + line.size().width - 5), 0, 20, 30)}) {
        ImageRef clipped = drawnText(line, 2, strip);
        int inside = 0;
        for (int y = 0; y < whole->pixelHeight(); ++y)
            for (int x = 0; x < whole->pixelWidth(); ++x) {
                bool in = x >= strip.minX() * 2 && x < strip.maxX() * 2;
                auto expected = in ? whole->pixelAt(x, y) : std::array<uint8_t, 4>{0, 0, 0, 0};
                ASSERT_EQ(clipped->pixelAt(x, y), expected) << x << ", " << y;
                inside += in && expected[3] > 0;
            }
        EXPECT_GT(inside, 0) << "the strip holds ink";
    }
    TextLayout fresh("Harlem Shake", Font::named(".SFUIText", 14));
    EXPECT_EQ(drawnText(line, 3, std::nullopt)->pixels(), drawnText(fresh, 3, std::nullopt)->pixels());
}
