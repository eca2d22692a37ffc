#pragma once
// base::Value to and from property lists (XML or binary), through libplist.
//
// Mapping: bool, integer, real, string, data, date, array and dictionary map
// one to one; a keyed-archive UID reads as an integer. Property lists have no
// null, so a value that is or contains a null does not encode (answers
// nothing); nor does one whose encoding would not parse back (text that is
// not UTF-8). Dates must lie within 32-bit seconds of the reference date
// (1933..2069); binary lists keep microseconds (except between -1 and 0 s,
// which libplist cannot tell from their positive twins), XML whole seconds.
// Parsing never throws: bytes that are not a property list answer nothing.
#include "platform/base/Value.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace base {

class PropertyList {
  public:
    // Either format, told apart by the binary header. Nesting, size and shape
    // are checked before the library builds anything (PropertyListScanner).
    // When nothing parses, *why (if given) says why in a few words that follow
    // the file's name: "nested deeper than 514", "is not a property list".
    static std::optional<Value> parse(std::string_view bytes, std::string* why = nullptr);
    static std::optional<Value> parse(const Data& bytes, std::string* why = nullptr);

    static std::optional<std::string> toXML(const Value& value);
    static std::optional<Data> toBinary(const Value& value);

    // A host file read whole and parsed. A missing file answers nothing
    // quietly; one that exists but is no regular file, is larger than
    // kMaxFileBytes or does not parse also logs one line.
    static std::optional<Value> readFile(const std::filesystem::path& path);

    // Nesting deeper than this does not parse, so hostile files cannot exhaust the stack.
    static constexpr int kMaxDepth = 512;
    // The scan counts the XML form's <plist> and the leaf below the deepest
    // container too; the exact limit is applied to the values themselves.
    static constexpr int kScanSlack = 2;
    // The largest file readFile (and the defaults store) takes in: a settings
    // domain of a few hundred thousand keys still fits.
    static constexpr size_t kMaxFileBytes = 32 * 1024 * 1024;
};

} // namespace base
