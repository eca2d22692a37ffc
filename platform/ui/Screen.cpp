/*
 * Answers size and scale from a fixed table of device profiles unless an explicit size has been
 * set, which then wins for both. The profile itself stays as it was under such a size, so
 * isTablet() still follows the profile.
 */
#include "platform/ui/Screen.h"

#include <cassert>

namespace ui {

namespace {
struct Profile {
    DeviceProfile profile;
    const char* name;
    double width, height, scale;
};
constexpr Profile kProfiles[] = {
    {DeviceProfile::Phone, "phone", 375, 667, 2},
    {DeviceProfile::PhonePlus, "phone-plus", 414, 736, 3},
    {DeviceProfile::PhoneX, "phone-x", 375, 812, 3},
    {DeviceProfile::Tablet, "tablet", 768, 1024, 2},
};

const Profile& profileData(DeviceProfile p) {
    // The table is searched by value, so its order doesn't have to match the enum; a profile
    // without an entry gets the first one.
    for (const auto& entry : kProfiles)
        if (entry.profile == p)
            return entry;
    return kProfiles[0];
}
} // namespace

Screen& Screen::main() {
    static Screen screen;
    return screen;
}

std::optional<DeviceProfile> Screen::profileNamed(std::string_view name) {
    for (const auto& entry : kProfiles)
        if (name == entry.name)
            return entry.profile;
    return std::nullopt;
}

std::string Screen::nameOfProfile(DeviceProfile profile) {
    return profileData(profile).name;
}

void Screen::setSize(gfx::Size size, double scale) {
    // Checked only in builds with assertions enabled.
    assert(size.width > 0 && size.height > 0 && scale > 0);
    // Points and scale are stored together, so one can't be overridden without the other.
    size_ = Size{size, scale};
}

gfx::Rect Screen::bounds() const {
    if (size_)
        return {0, 0, size_->points.width, size_->points.height};
    const auto& p = profileData(profile_);
    return {0, 0, p.width, p.height};
}

double Screen::scale() const {
    if (size_)
        return size_->scale;
    return profileData(profile_).scale;
}

} // namespace ui
