/*
 * Builds immutable fonts, each owning a Pango description. A requested name is first resolved to a
 * family and weight: system names through a table and the installed families, an empty name as the
 * system font, and other names as the family itself. The constructor then writes the result into
 * the description, which the destructor frees.
 */
#include "platform/graphics/Font.h"

#include "platform/base/SystemLog.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <pango/pangocairo.h>

namespace gfx {

namespace {

constexpr const char* kPreferredFamily = "Inter";
constexpr const char* kFallbackFamily = "DejaVu Sans";

struct SystemFace {
    const char* name;
    int weight;
};
constexpr SystemFace kSystemFaces[] = {
    {".SFUIText", PANGO_WEIGHT_NORMAL},
    {".SFUIText-Medium", PANGO_WEIGHT_MEDIUM},
    {".SFUIText-Semibold", PANGO_WEIGHT_SEMIBOLD},
};

bool fontMapHasFamily(PangoFontMap* map, const char* family) {
    PangoFontFamily** families = nullptr;
    int count = 0;
    pango_font_map_list_families(map, &families, &count);
    bool found = false;
    for (int i = 0; i < count && !found; ++i)
        found = std::strcmp(pango_font_family_get_name(families[i]), family) == 0;
    // Only the array is freed; the families in it belong to the font map.
    g_free(families);
    return found;
}

// The system faces' family for the current default font map. Checked again
// when the default map changes (a test installing its own font set).
const char* systemFamily() {
    static PangoFontMap* checkedMap = nullptr;
    static bool hasPreferred = false;
    static bool loggedFallback = false;
    PangoFontMap* map = pango_cairo_font_map_get_default();
    // Comparing the map's address avoids listing all families for each system font; the null start
    // value forces a check on the first call.
    if (map != checkedMap) {
        checkedMap = map;
        hasPreferred = fontMapHasFamily(map, kPreferredFamily);
        if (!hasPreferred && !loggedFallback) {
            // This flag is not reset when the map changes, so the message appears once.
            loggedFallback = true;
            base::log(std::string("Font: ") + kPreferredFamily + " is not installed; system fonts use " +
                      kFallbackFamily);
        }
    }
    return hasPreferred ? kPreferredFamily : kFallbackFamily;
}

} // namespace

Font::Font(std::string name, std::string family, int weight, double pointSize)
    : name_(std::move(name)), family_(std::move(family)), weight_(weight), pointSize_(pointSize),
      description_(pango_font_description_new()) {
    pango_font_description_set_family(description_, family_.c_str());
    pango_font_description_set_weight(description_, PangoWeight(weight_));
    // Absolute size: one point is one user-space unit, whatever the resolution.
    pango_font_description_set_absolute_size(description_, pointSize_ * PANGO_SCALE);
}

Font::~Font() {
    pango_font_description_free(description_);
}

// The largest size, 4096, becomes 4194304 at Pango's 1024 units per point, which fits an int.
std::shared_ptr<const Font> Font::named(const std::string& name, double pointSize) {
    // Sizes reach Pango as fixed-point integers; keep them in range.
    double size = std::isfinite(pointSize) ? std::clamp(pointSize, 0.0, 4096.0) : 0.0;
    // The constructor is private, so make_shared cannot reach it and new is used here.
    for (const SystemFace& face : kSystemFaces)
        if (name == face.name)
            return std::shared_ptr<const Font>(new Font(name, systemFamily(), face.weight, size));
    // The nested call ends at once because the loop above matches ".SFUIText", which is also the
    // name the font then reports.
    if (name.empty())
        return system(size);
    return std::shared_ptr<const Font>(new Font(name, name, PANGO_WEIGHT_NORMAL, size));
}

} // namespace gfx
