#pragma once
// One picture of many: screenshots side by side in rows, scaled down, each
// under its step number, so a whole tour can be seen at a glance.
#include "platform/graphics/Image.h"

#include <filesystem>
#include <string>
#include <vector>

namespace sim {

class ContactSheet {
  public:
    static constexpr int kColumns = 4;
    static constexpr double kThumbnailScale = 0.5;
    static constexpr double kGap = 16;

    void add(gfx::ImageRef image, std::string caption);
    // False (logged) when there is nothing to show or the file cannot be written.
    bool write(const std::filesystem::path& path) const;

  private:
    struct Entry {
        gfx::ImageRef image;
        std::string caption;
    };
    std::vector<Entry> entries_;
};

} // namespace sim
