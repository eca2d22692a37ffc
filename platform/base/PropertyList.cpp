#include "platform/base/PropertyList.h"

#include "platform/base/PropertyListScanner.h"
#include "platform/base/RegularFile.h"
#include "platform/base/SystemLog.h"

#include <plist/plist.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

namespace base {

namespace {

struct NodeDeleter {
    void operator()(void* node) const { plist_free(node); }
};
using Node = std::unique_ptr<void, NodeDeleter>;

std::optional<Value> toValue(plist_t node, int depth) {
    if (!node || depth > PropertyList::kMaxDepth)
        return std::nullopt;
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return Value(b != 0);
    }
    case PLIST_UINT: {
        uint64_t u = 0;
        plist_get_uint_val(node, &u);
        // libplist keeps signed integers in the same 64 bits.
        return Value(static_cast<int64_t>(u));
    }
    case PLIST_UID: {
        uint64_t u = 0;
        plist_get_uid_val(node, &u);
        return Value(static_cast<int64_t>(u));
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(node, &d);
        return Value(d);
    }
    case PLIST_STRING:
    case PLIST_KEY: {
        char* s = nullptr;
        if (plist_get_node_type(node) == PLIST_STRING)
            plist_get_string_val(node, &s);
        else
            plist_get_key_val(node, &s);
        Value v(std::string(s ? s : ""));
        std::free(s);
        return v;
    }
    case PLIST_DATA: {
        char* bytes = nullptr;
        uint64_t length = 0;
        plist_get_data_val(node, &bytes, &length);
        Data data(bytes, bytes + (bytes ? length : 0));
        std::free(bytes);
        return Value(std::move(data));
    }
    case PLIST_DATE: {
        int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        // libplist answers seconds truncated toward zero and a positive fraction.
        return Value(Date{sec < 0 ? sec - usec / 1e6 : sec + usec / 1e6});
    }
    case PLIST_ARRAY: {
        Array array;
        uint32_t n = plist_array_get_size(node);
        array.reserve(n);
        for (uint32_t i = 0; i < n; ++i) {
            auto element = toValue(plist_array_get_item(node, i), depth + 1);
            if (!element)
                return std::nullopt;
            array.push_back(std::move(*element));
        }
        return Value(std::move(array));
    }
    case PLIST_DICT: {
        Dictionary dict;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        std::optional<Value> result;
        for (;;) {
            char* key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, it, &key, &item);
            if (!item) {
                std::free(key);
                result = Value(std::move(dict));
                break;
            }
            auto element = toValue(item, depth + 1);
            if (!element || !key) {
                std::free(key);
                break;
            }
            dict.insert_or_assign(key, std::move(*element));
            std::free(key);
        }
        std::free(it);
        return result;
    }
    default:
        return std::nullopt;
    }
}

// Well-formed UTF-8 without NUL (shortest forms, no surrogates, nothing past
// U+10FFFF): such text always comes back from both of libplist's forms as it
// went in. Other text it writes as it is, which its own parser may then
// refuse, so a list holding any is parsed back before it is handed out.
bool isWritableText(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
        unsigned char lead = byte(i);
        if (lead == 0)
            return false;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        if (length == 0 || lead > 0xF4 || lead == 0xC0 || lead == 0xC1 || i + length > text.size())
            return false;
        for (size_t k = 1; k < length; ++k)
            if ((byte(i + k) & 0xC0) != 0x80)
                return false;
        unsigned char second = byte(i + 1);
        if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) ||
            (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second >= 0x90))
            return false;
        i += length;
    }
    return true;
}

// plainText stays true while every text and key met is writable as it is.
Node toNode(const Value& value, int depth, bool& plainText) {
    if (depth > PropertyList::kMaxDepth)
        return nullptr;
    switch (value.type()) {
    case Value::Type::Null:
        return nullptr;
    case Value::Type::Bool:
        return Node(plist_new_bool(*value.asBool()));
    case Value::Type::Integer:
        return Node(plist_new_uint(static_cast<uint64_t>(*value.asInteger())));
    case Value::Type::Double:
        return Node(plist_new_real(*value.asNumber()));
    case Value::Type::String:
        plainText = plainText && isWritableText(*value.asString());
        return Node(plist_new_string(value.asString()->c_str()));
    case Value::Type::Data: {
        auto& data = *value.asData();
        return Node(plist_new_data(reinterpret_cast<const char*>(data.data()), data.size()));
    }
    case Value::Type::Date: {
        double s = value.asDate()->seconds;
        double whole = std::floor(s);
        if (!(whole >= std::numeric_limits<int32_t>::min() && whole <= std::numeric_limits<int32_t>::max()))
            return nullptr;
        auto usec = static_cast<int32_t>(std::lround((s - whole) * 1e6));
        auto sec = static_cast<int32_t>(whole);
        if (usec == 1000000) {
            if (sec == std::numeric_limits<int32_t>::max())
                return nullptr;
            ++sec;
            usec = 0;
        }
        return Node(plist_new_date(sec, usec));
    }
    case Value::Type::Array: {
        Node array(plist_new_array());
        for (auto& element : *value.asArray()) {
            Node item = toNode(element, depth + 1, plainText);
            if (!item)
                return nullptr;
            plist_array_append_item(array.get(), item.release());
        }
        return array;
    }
    case Value::Type::Dictionary: {
        Node dict(plist_new_dict());
        for (auto& [key, element] : *value.asDictionary()) {
            Node item = toNode(element, depth + 1, plainText);
            if (!item)
                return nullptr;
            plainText = plainText && isWritableText(key);
            plist_dict_set_item(dict.get(), key.c_str(), item.release());
        }
        return dict;
    }
    }
    return nullptr;
}

// True when the tree nests no deeper than kMaxDepth. Walks without reading
// any key or string, so it is safe on every tree the parser builds.
bool withinDepth(plist_t node, int depth) {
    if (depth > PropertyList::kMaxDepth)
        return false;
    plist_type type = plist_get_node_type(node);
    if (type == PLIST_ARRAY) {
        for (uint32_t i = 0, n = plist_array_get_size(node); i < n; ++i)
            if (!withinDepth(plist_array_get_item(node, i), depth + 1))
                return false;
    } else if (type == PLIST_DICT) {
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        bool ok = true;
        for (plist_t item = nullptr;;) {
            plist_dict_next_item(node, it, nullptr, &item);
            if (!item || !(ok = withinDepth(item, depth + 1)))
                break;
        }
        std::free(it);
        return ok;
    }
    return true;
}

// libplist aborts (a failed assertion) when asked for a key or string that
// holds a NUL, which a binary list can carry. Its XML writer copes and writes
// the NUL out raw, so a NUL in the XML form marks such a list.
bool holdsNul(plist_t root) {
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root, &xml, &length);
    if (!xml)
        return true;
    bool nul = std::memchr(xml, 0, length) != nullptr;
    plist_to_xml_free(xml);
    return nul;
}

} // namespace

std::optional<Value> PropertyList::parse(std::string_view bytes, std::string* why) {
    auto refuse = [&](std::string reason) -> std::optional<Value> {
        if (why)
            *why = std::move(reason);
        return std::nullopt;
    };
    if (bytes.empty())
        return refuse("is empty");
    if (bytes.size() > std::numeric_limits<uint32_t>::max())
        return refuse("is too large");
    // The library's own walks recurse: a tree deeper than ours must never be built.
    if (auto reason = PropertyListScanner::refusal(bytes, kMaxDepth + kScanSlack))
        return refuse(*reason);
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    Node owner(root);
    // Such a list is refused like any other that does not parse. Only the
    // binary form can carry a NUL inside a text; the scan refuses it in XML.
    bool binary = plist_is_binary(bytes.data(), static_cast<uint32_t>(bytes.size()));
    if (!root || !withinDepth(root, 0) || (binary && holdsNul(root)))
        return refuse("is not a property list");
    auto value = toValue(root, 0);
    if (!value)
        return refuse("is not a property list");
    return value;
}

std::optional<Value> PropertyList::parse(const Data& bytes, std::string* why) {
    return parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), why);
}

std::optional<std::string> PropertyList::toXML(const Value& value) {
    bool plainText = true;
    Node node = toNode(value, 0, plainText);
    if (!node)
        return std::nullopt;
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(node.get(), &xml, &length);
    if (!xml)
        return std::nullopt;
    std::string text(xml, length);
    plist_to_xml_free(xml);
    // A defaults file written so would read back as empty.
    if (!plainText && !parse(text))
        return std::nullopt;
    return text;
}

std::optional<Data> PropertyList::toBinary(const Value& value) {
    bool plainText = true;
    Node node = toNode(value, 0, plainText);
    if (!node)
        return std::nullopt;
    char* bin = nullptr;
    uint32_t length = 0;
    plist_to_bin(node.get(), &bin, &length);
    if (!bin)
        return std::nullopt;
    Data data(bin, bin + length);
    plist_to_bin_free(bin);
    // Text that is not UTF-8 does not survive the writer's UTF-16 form either.
    if (!plainText && !parse(data))
        return std::nullopt;
    return data;
}

std::optional<Value> PropertyList::readFile(const std::filesystem::path& path) {
    auto bytes = RegularFile::read(path, kMaxFileBytes);
    if (auto* error = std::get_if<RegularFile::Error>(&bytes)) {
        if (error->failure != RegularFile::Failure::Missing)
            log("PropertyList: " + error->message + "; ignored");
        return std::nullopt;
    }
    std::string why;
    auto value = parse(std::get<std::string>(bytes), &why);
    if (!value)
        log("PropertyList: " + path.string() + " " + why + "; ignored");
    return value;
}

} // namespace base
