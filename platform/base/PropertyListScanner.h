#pragma once
// Looks over property-list bytes before the property-list library sees them.
// The library builds, walks and frees its trees recursively, so a file nested
// a few hundred thousand deep (a few MB of "<array>", or a binary list whose
// containers refer down a long chain) exhausts the stack; and a binary list
// may refer to one container many times over, which the library copies at
// each use. The scan follows the library's own reading of both forms without
// building anything, in time and memory linear in the bytes, and refuses:
//   - nesting deeper than the caller's limit (arrays, dictionaries, and the
//     XML form's <plist>),
//   - a binary list whose references loop, or that would expand to more than
//     kMaxValues values with shared objects counted at each use,
//   - XML holding a NUL byte (which the library would cut a text at).
// Bytes that are no property list at all pass when the library refuses them
// anyway: the scan stops where the library's reading would stop.
//
// Thread safety: a pure function of its arguments.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace base {

class PropertyListScanner {
  public:
    static constexpr size_t kMaxValues = size_t(1) << 22;

    // Nothing when the bytes may be handed to the library; else a short reason
    // ("nested deeper than 514").
    static std::optional<std::string> refusal(std::string_view bytes, int maxDepth);
};

} // namespace base
