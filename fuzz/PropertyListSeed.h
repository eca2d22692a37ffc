#pragma once
// Writes a property list as two seeds, <stem>.xml and <stem>.bplist, in the
// project's own encodings; a value that does not encode is said on stderr.
#include "fuzz/CorpusFile.h"
#include "platform/base/PropertyList.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace corpus {

inline bool writePropertyList(const std::filesystem::path& stem, const base::Value& value) {
    auto xml = base::PropertyList::toXML(value);
    auto binary = base::PropertyList::toBinary(value);
    if (!xml || !binary) {
        std::fprintf(stderr, "cannot encode %s\n", stem.c_str());
        return false;
    }
    return write(stem.string() + ".xml", *xml) &&
           write(stem.string() + ".bplist",
                 std::string_view(reinterpret_cast<const char*>(binary->data()), binary->size()));
}

} // namespace corpus
