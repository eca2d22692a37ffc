// Arbitrary bytes through the property-list parser, and whatever parses back
// through both encoders. An encoder may refuse a value (text that is not
// UTF-8), but what it answers must parse: a store writes back what it read.
#include "platform/base/PropertyList.h"
#include "platform/base/SystemLog.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    base::SystemLog::shared().setMirrorsToStderr(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto value = base::PropertyList::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (value) {
        (void)value->description();
        auto xml = base::PropertyList::toXML(*value);
        auto binary = base::PropertyList::toBinary(*value);
        if (binary && !base::PropertyList::parse(*binary))
            __builtin_trap();
        if (xml && !base::PropertyList::parse(*xml))
            __builtin_trap();
    }
    base::SystemLog::shared().clear();
    return 0;
}
