#pragma once
// A font by the platform's name and a size in points. The system font names
// ".SFUIText", ".SFUIText-Medium" and ".SFUIText-Semibold" map to Inter
// Regular, Medium and SemiBold; when Inter is not installed they fall back to
// DejaVu Sans at the same weight, with one log line per process. Other names
// are handed to the font system as a family name.
//
// Immutable; main thread only (Pango's default font map is per thread).
#include <memory>
#include <string>

typedef struct _PangoFontDescription PangoFontDescription;

namespace gfx {

class Font {
  public:
    static std::shared_ptr<const Font> named(const std::string& name, double pointSize);
    // The platform's systemFontOfSize: (".SFUIText").
    static std::shared_ptr<const Font> system(double pointSize) { return named(".SFUIText", pointSize); }

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const std::string& name() const { return name_; }
    // The family actually used ("Inter", "DejaVu Sans", …).
    const std::string& family() const { return family_; }
    // CSS-style weight: 400 regular, 500 medium, 600 semibold.
    int weight() const { return weight_; }
    double pointSize() const { return pointSize_; }
    // Owned by the font.
    const PangoFontDescription* description() const { return description_; }

  private:
    Font(std::string name, std::string family, int weight, double pointSize);

    std::string name_, family_;
    int weight_;
    double pointSize_;
    PangoFontDescription* description_;
};

using FontRef = std::shared_ptr<const Font>;

} // namespace gfx
