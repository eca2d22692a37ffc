#pragma once
// The old text form of property lists that tweak filters are written in:
// { Key = value; }, ( a, b ), "quoted" and bare strings, // and /* */ comments.
// Strings stay strings (no numbers or data in this form). Nesting deeper than
// kMaxDepth, or anything else malformed, answers nothing; parsing never throws.
#include "platform/base/Value.h"

#include <optional>
#include <string_view>

namespace rt {

class OpenStepPropertyList {
  public:
    static std::optional<base::Value> parse(std::string_view text);
    static constexpr int kMaxDepth = 64;

  private:
    explicit OpenStepPropertyList(std::string_view text) : text_(text) {}
    std::optional<base::Value> value(int depth);
    std::optional<std::string> string();
    bool skipSpaceAndComments(); // false on an unterminated comment
    bool atEnd() const { return pos_ >= text_.size(); }

    std::string_view text_;
    size_t pos_ = 0;
};

} // namespace rt
