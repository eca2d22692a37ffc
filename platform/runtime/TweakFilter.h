#pragma once
// The filter property list beside a tweak library: which processes load it.
// { Filter = { Bundles = ("com.apple.springboard"); }; } in the text form, or
// the same in XML or binary form.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

class TweakFilter {
  public:
    // Nothing when the file is missing, not a regular file, larger than
    // kMaxFileSize or not a property list (the caller logs the skip).
    static std::optional<TweakFilter> read(const std::filesystem::path& path);
    static std::optional<TweakFilter> parse(std::string_view bytes);

    bool matchesBundle(std::string_view bundleIdentifier) const;
    const std::vector<std::string>& bundles() const { return bundles_; }

    static constexpr std::uintmax_t kMaxFileSize = 1 << 20;

  private:
    std::vector<std::string> bundles_;
};

} // namespace rt
