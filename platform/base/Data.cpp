/*
 * Builds the buffer that copies of a Data share, and compares two by content.
 */
#include "platform/base/Data.h"

#include <cstring>

namespace base {

Data::Data(std::vector<uint8_t> bytes) {
    // Without bytes no buffer is made, so data() stays null.
    if (!bytes.empty())
        bytes_ = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
}

bool operator==(const Data& a, const Data& b) {
    if (a.bytes_ == b.bytes_)
        return true;
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

} // namespace base
