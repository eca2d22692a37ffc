#pragma once
// A screen: size in points and pixels per point, from a device profile, and
// the record of what on it needs drawing again (its DisplayTracker). main() is
// the device's own; a test or a second display may make its own. A screen
// outlives the windows on it and its renderer. Main thread only.
#include <optional>
#include <string>
#include <string_view>

#include "platform/graphics/Geometry.h"
#include "platform/ui/DisplayTracker.h"

namespace ui {

enum class DeviceProfile { Phone, PhonePlus, PhoneX, Tablet };

class Screen {
  public:
    static Screen& main();

    Screen() = default;
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // Phone 375 × 667 @2 (default), phone-plus 414 × 736 @3, phone-x
    // 375 × 812 @3, tablet 768 × 1024 @2. Changing the profile changes what
    // later windows and layouts see; existing windows keep their frames.
    DeviceProfile profile() const { return profile_; }
    // Also ends a size set with setSize().
    void setProfile(DeviceProfile profile) {
        profile_ = profile;
        size_.reset();
    }
    // A screen of another size than the profile's (a desktop's usable area), in points at
    // `scale` pixels per point; both must be positive. Until the next setProfile().
    void setSize(gfx::Size size, double scale);
    // "phone", "phone-plus", "phone-x", "tablet"; other names answer nothing.
    static std::optional<DeviceProfile> profileNamed(std::string_view name);
    static std::string nameOfProfile(DeviceProfile profile);

    // Portrait, origin (0, 0), points.
    gfx::Rect bounds() const;
    double scale() const;
    bool isTablet() const { return profile_ == DeviceProfile::Tablet; }

    DisplayTracker& displayTracker() { return tracker_; }
    const DisplayTracker& displayTracker() const { return tracker_; }

  private:
    DeviceProfile profile_ = DeviceProfile::Phone;
    struct Size {
        gfx::Size points;
        double scale;
    };
    std::optional<Size> size_;
    DisplayTracker tracker_;
};

} // namespace ui
