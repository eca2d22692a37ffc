#pragma once
// The byte format the MPRIS fuzzer reads a player's Metadata from, and the
// writer its seed corpus is made with. An input is a list of entries:
//
//   key byte    0-5 the six fields the mapping reads, 6 "xesam:album",
//               7 a key of its own (length byte + bytes)
//   type byte   an index into kTypes below
//   payload     text: length byte + bytes; 'as': count byte + texts;
//               numbers: their bytes, little-endian; 'v': a nested 's';
//               'a{sv}': count byte + entries (nesting stops at depth 2)
//
// A first byte of 0xff makes the whole Metadata a plain string instead.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include <systemd/sd-bus.h>

namespace fuzzmpris {

inline constexpr const char* kKeys[] = {"mpris:trackid", "xesam:title", "mpris:length", "xesam:artist",
                                        "mpris:artUrl",  "xesam:url",   "xesam:album"};
inline constexpr char kTypes[] = {'s', 'o', 'A', 'x', 't', 'i', 'u', 'd', 'b', 'Y', 'v', 'D', 'n', 'q'};
// 'A' stands for "as", 'Y' for "ay", 'D' for "a{sv}".
inline constexpr uint8_t kPlainString = 0xff;

class Reader {
  public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    // Appends the Metadata to `message`; false when the bytes describe
    // something D-Bus refuses (a bad object path, text that is not UTF-8).
    bool appendMetadata(sd_bus_message* message) {
        if (!bytes_.empty() && uint8_t(bytes_[0]) == kPlainString) {
            bytes_.remove_prefix(1);
            return sd_bus_message_append_basic(message, 's', text().c_str()) >= 0;
        }
        return appendDictionary(message, 0, ~0u);
    }

  private:
    bool appendDictionary(sd_bus_message* m, int depth, unsigned count) {
        if (sd_bus_message_open_container(m, 'a', "{sv}") < 0)
            return false;
        for (unsigned i = 0; i < count && !bytes_.empty(); ++i) {
            uint8_t key = byte() % 8;
            std::string name = key < 7 ? kKeys[key] : text();
            if (sd_bus_message_open_container(m, 'e', "sv") < 0 ||
                sd_bus_message_append_basic(m, 's', name.c_str()) < 0 || !appendVariant(m, depth) ||
                sd_bus_message_close_container(m) < 0)
                return false;
        }
        return sd_bus_message_close_container(m) >= 0;
    }

    bool appendVariant(sd_bus_message* m, int depth) {
        char type = kTypes[byte() % sizeof kTypes];
        const char* signature = type == 'A' ? "as" : type == 'Y' ? "ay" : type == 'D' ? "a{sv}" : nullptr;
        char basic[2] = {type, 0};
        if (sd_bus_message_open_container(m, 'v', signature ? signature : basic) < 0)
            return false;
        bool ok = appendValue(m, type, depth);
        return ok && sd_bus_message_close_container(m) >= 0;
    }

    bool appendValue(sd_bus_message* m, char type, int depth) {
        switch (type) {
        case 's':
        case 'o':
            return sd_bus_message_append_basic(m, type, text().c_str()) >= 0;
        case 'A': {
            if (sd_bus_message_open_container(m, 'a', "s") < 0)
                return false;
            for (unsigned n = byte(); n > 0 && !bytes_.empty(); --n)
                if (sd_bus_message_append_basic(m, 's', text().c_str()) < 0)
                    return false;
            return sd_bus_message_close_container(m) >= 0;
        }
        case 'Y': {
            std::string bytes = text();
            return sd_bus_message_append_array(m, 'y', bytes.data(), bytes.size()) >= 0;
        }
        case 'v': {
            if (sd_bus_message_open_container(m, 'v', "s") < 0)
                return false;
            bool ok = sd_bus_message_append_basic(m, 's', text().c_str()) >= 0;
            return ok && sd_bus_message_close_container(m) >= 0;
        }
        case 'D':
            return appendDictionary(m, depth + 1, depth < 2 ? byte() : 0);
        case 'b': {
            int flag = byte() & 1;
            return sd_bus_message_append_basic(m, 'b', &flag) >= 0;
        }
        default: {
            // Fixed-width numbers: x t d take eight bytes, i u four, n q two.
            uint64_t raw = number(type == 'i' || type == 'u' ? 4 : type == 'n' || type == 'q' ? 2 : 8);
            return sd_bus_message_append_basic(m, type, &raw) >= 0;
        }
        }
    }

  public:
    // A variant of any of kTypes, as a property's value.
    bool appendAnyVariant(sd_bus_message* m) { return appendVariant(m, 0); }
    // The raw readers, for inputs that wrap Metadata in more (0 and empty once the bytes run out).
    bool empty() const { return bytes_.empty(); }
    uint8_t byte() {
        if (bytes_.empty())
            return 0;
        uint8_t b = uint8_t(bytes_[0]);
        bytes_.remove_prefix(1);
        return b;
    }
    std::string text() {
        size_t n = std::min<size_t>(byte(), bytes_.size());
        std::string s(bytes_.substr(0, n));
        bytes_.remove_prefix(n);
        return s;
    }
    uint64_t number(size_t width) {
        uint64_t raw = 0;
        size_t n = std::min(width, bytes_.size());
        std::memcpy(&raw, bytes_.data(), n);
        bytes_.remove_prefix(n);
        return raw;
    }

  private:
    std::string_view bytes_;
};

// Builds inputs in the same format, for the seed corpus.
class Writer {
  public:
    Writer& text(uint8_t key, char type, std::string_view value) {
        out_ += char(key);
        out_ += char(typeIndex(type));
        appendText(value);
        return *this;
    }
    Writer& artists(uint8_t key, std::initializer_list<std::string_view> names) {
        out_ += char(key);
        out_ += char(typeIndex('A'));
        out_ += char(names.size());
        for (auto name : names)
            appendText(name);
        return *this;
    }
    Writer& number(uint8_t key, char type, uint64_t raw) {
        out_ += char(key);
        out_ += char(typeIndex(type));
        size_t width = type == 'i' || type == 'u' ? 4 : type == 'n' || type == 'q' ? 2 : 8;
        out_.append(reinterpret_cast<const char*>(&raw), width);
        return *this;
    }
    const std::string& bytes() const { return out_; }

  private:
    static uint8_t typeIndex(char type) {
        return uint8_t(std::string_view(kTypes, sizeof kTypes).find(type));
    }
    void appendText(std::string_view value) {
        value = value.substr(0, 255);
        out_ += char(value.size());
        out_.append(value);
    }
    std::string out_;
};

} // namespace fuzzmpris
