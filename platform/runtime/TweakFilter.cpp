/*
 * Turns the property list beside a tweak library into a list of bundle identifiers and tells
 * whether a given identifier is on it. Reading from disk ends in the same parse as bytes already
 * in memory, so both follow the same rules.
 */
#include "platform/runtime/TweakFilter.h"

#include "platform/base/PropertyList.h"
#include "platform/base/RegularFile.h"
#include "platform/runtime/OpenStepPropertyList.h"

#include <algorithm>

namespace rt {

std::optional<TweakFilter> TweakFilter::read(const std::filesystem::path& path) {
    auto bytes = base::RegularFile::read(path, kMaxFileSize);
    if (auto* text = std::get_if<std::string>(&bytes))
        return parse(*text);
    return std::nullopt;
}

std::optional<TweakFilter> TweakFilter::parse(std::string_view bytes) {
    // The text form is tried only when this parser rejects the bytes.
    auto value = base::PropertyList::parse(bytes);
    if (!value)
        value = OpenStepPropertyList::parse(bytes);
    if (!value || !value->isDictionary())
        return std::nullopt;
    TweakFilter filter;
    // A filter without a bundle list matches nothing; entries that are not text are ignored.
    if (const base::Value* bundles = value->find("Filter") ? value->find("Filter")->find("Bundles") : nullptr)
        if (const base::Array* list = bundles->asArray())
            for (const base::Value& item : *list)
                if (const std::string* text = item.asString())
                    filter.bundles_.push_back(*text);
    return filter;
}

bool TweakFilter::matchesBundle(std::string_view bundleIdentifier) const {
    // Whole-string, case-sensitive comparison: "com.apple" does not match "com.apple.springboard".
    return std::find(bundles_.begin(), bundles_.end(), bundleIdentifier) != bundles_.end();
}

} // namespace rt
