#include "platform/base/PropertyListScanner.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace base {

namespace {

std::string deeperThan(int maxDepth) {
    return "nested deeper than " + std::to_string(maxDepth);
}

// ---- XML ------------------------------------------------------------------
//
// The library's XML reader, lexically: outside elements it takes white space,
// <?...?> (quotes skipped), <!--...--> (quotes not skipped), <!DOCTYPE ...>
// with an optional [...]> subset (quotes skipped) and tags, whose attributes
// may quote '>' away. A leaf element's text runs to its closing tag, with
// <!--...--> and <![CDATA[...]]> inside it skipped. Only <plist>, <array> and
// <dict> nest. Whatever the scan cannot follow to the end is refused, so the
// library never reads a tag the scan has not counted.
class XmlScan {
  public:
    XmlScan(std::string_view bytes, int maxDepth)
        : p_(bytes.data()), end_(p_ + bytes.size()), max_(maxDepth) {}

    std::optional<std::string> run() {
        if (std::memchr(p_, 0, size_t(end_ - p_)))
            return "holds a NUL byte";
        for (;;) {
            skipSpace();
            if (atEnd())
                return std::nullopt;
            // The library reads on after the outermost element closes, so the
            // scan does too; where it cannot follow, it refuses.
            if (!step() || depth_ < 0)
                return "is not a property list";
            if (depth_ > max_)
                return deeperThan(max_);
        }
    }

  private:
    bool atEnd() const { return p_ >= end_; }
    bool startsWith(const char* text) const {
        size_t n = std::strlen(text);
        return size_t(end_ - p_) >= n && std::memcmp(p_, text, n) == 0;
    }
    void skipSpace() {
        while (!atEnd() && (*p_ == ' ' || *p_ == '\t' || *p_ == '\r' || *p_ == '\n'))
            ++p_;
    }
    // Past a quoted stretch starting at p_; false when it is not closed.
    bool skipQuote() {
        const void* close = std::memchr(p_ + 1, '"', size_t(end_ - p_ - 1));
        if (!close)
            return false;
        p_ = static_cast<const char*>(close);
        return true;
    }
    // Onto the first of `chars`; false at the end.
    bool findAny(const char* chars, bool skipQuotes) {
        for (; !atEnd(); ++p_) {
            if (skipQuotes && *p_ == '"') {
                if (!skipQuote())
                    return false;
                continue;
            }
            if (std::strchr(chars, *p_))
                return true;
        }
        return false;
    }
    // Just past `text`; false when it does not come.
    bool passText(const char* text, bool skipQuotes) {
        for (; !atEnd(); ++p_) {
            if (startsWith(text)) {
                p_ += std::strlen(text);
                return true;
            }
            if (skipQuotes && *p_ == '"' && !skipQuote())
                return false;
        }
        return false;
    }

    // One construct outside text; false where the library would stop.
    bool step() {
        if (*p_ != '<')
            return false;
        ++p_;
        if (startsWith("?"))
            return passText("?>", true);
        if (startsWith("!--")) {
            p_ += 3;
            return passText("-->", false);
        }
        if (startsWith("!DOCTYPE"))
            return doctype();
        if (startsWith("!"))
            return false;
        return tag();
    }

    bool doctype() {
        p_ += 8;
        for (;;) {
            if (!findAny(" \t\r\n[>", true))
                return false;
            if (*p_ == '>') {
                ++p_;
                return true;
            }
            if (*p_ == '[')
                return passText("]>", true);
            skipSpace();
        }
    }

    bool tag() {
        const char* name = p_;
        if (!findAny(" \r\n\t<>", false))
            return false;
        std::string_view tagName(name, size_t(p_ - name));
        if (*p_ != '>' && !findAny("<>", true))
            return false;
        if (*p_ != '>')
            return false;
        bool empty = p_[-1] == '/';
        ++p_;
        if (empty && !tagName.empty() && tagName.back() == '/')
            tagName.remove_suffix(1);
        bool nests = tagName == "plist" || tagName == "array" || tagName == "dict";
        if (nests) {
            if (!empty)
                ++depth_;
            return true;
        }
        if (tagName == "/plist" || tagName == "/array" || tagName == "/dict") {
            --depth_;
            return true;
        }
        if (tagName.empty() || tagName.front() == '/')
            return false;
        return empty || leafText(tagName);
    }

    bool leafText(std::string_view tagName) {
        for (;;) {
            if (!findAny("<", false))
                return false;
            ++p_;
            if (startsWith("!--")) {
                p_ += 3;
                if (!passText("-->", false))
                    return false;
            } else if (startsWith("![CDATA[")) {
                p_ += 8;
                if (!passText("]]>", false))
                    return false;
            } else if (startsWith("/")) {
                break;
            } else {
                return false;
            }
        }
        ++p_;
        if (size_t(end_ - p_) < tagName.size() || std::string_view(p_, tagName.size()) != tagName)
            return false;
        p_ += tagName.size();
        skipSpace();
        if (atEnd() || *p_ != '>')
            return false;
        ++p_;
        return true;
    }

    const char* p_;
    const char* end_;
    int max_;
    int depth_ = 0;
};

// ---- Binary ---------------------------------------------------------------
//
// "bplist00", objects, a table of their offsets and a 32-byte trailer (sizes of
// offsets and references, object count, root, table offset). Arrays (0xA_),
// sets (0xC_) and dictionaries (0xD_, keys then values) refer to other objects
// by index; a count nibble of 15 means an integer object with the count
// follows. The walk is iterative and remembers each object's depth and
// expanded size, so shared objects cost once here.
class BinaryScan {
  public:
    BinaryScan(std::string_view bytes, int maxDepth)
        : data_(reinterpret_cast<const uint8_t*>(bytes.data())), size_(bytes.size()), max_(maxDepth) {}

    std::optional<std::string> run() {
        constexpr size_t kHeader = 8, kTrailer = 32;
        if (size_ < kHeader + kTrailer)
            return malformed();
        const uint8_t* trailer = data_ + size_ - kTrailer;
        offsetSize_ = trailer[6];
        refSize_ = trailer[7];
        uint64_t objects = bigEndian(trailer + 8, 8), root = bigEndian(trailer + 16, 8),
                 table = bigEndian(trailer + 24, 8);
        if (offsetSize_ == 0 || offsetSize_ > 8 || refSize_ == 0 || refSize_ > 8 || objects == 0 ||
            root >= objects || table < kHeader || table >= size_ - kTrailer ||
            (size_ - kTrailer - table) / offsetSize_ < objects)
            return malformed();
        if (objects > PropertyListScanner::kMaxValues)
            return "holds more than " + std::to_string(PropertyListScanner::kMaxValues) + " objects";
        table_ = table;
        objects_ = objects;
        end_ = size_ - kTrailer;
        return walk(root);
    }

  private:
    struct Frame {
        uint64_t object;
        size_t refs;    // offset of the first reference
        uint64_t count; // references
        uint64_t next = 0;
        int deepest = 0; // of the children so far
        uint64_t values = 1;
    };
    enum : uint8_t { Unseen, Open, Done };

    static uint64_t bigEndian(const uint8_t* p, size_t n) {
        uint64_t v = 0;
        for (size_t i = 0; i < n; ++i)
            v = v << 8 | p[i];
        return v;
    }

    // The references of a container object; count 0 for a leaf. False when
    // the object or its references lie outside the objects' bytes.
    bool references(uint64_t object, size_t& refs, uint64_t& count) const {
        uint64_t offset = bigEndian(data_ + table_ + object * offsetSize_, offsetSize_);
        count = 0;
        if (offset < 8 || offset >= end_)
            return false;
        uint8_t marker = data_[offset];
        uint8_t type = marker & 0xF0;
        if (type != 0xA0 && type != 0xC0 && type != 0xD0)
            return true;
        size_t pos = size_t(offset) + 1;
        count = marker & 0x0F;
        if (count == 0x0F) {
            if (pos >= end_)
                return false;
            uint8_t intMarker = data_[pos++];
            size_t n = size_t(1) << (intMarker & 0x0F);
            if ((intMarker & 0xF0) != 0x10 || n > 8 || end_ - pos < n)
                return false;
            count = bigEndian(data_ + pos, n);
            pos += n;
        }
        if (type == 0xD0) {
            if (count > UINT64_MAX / 2)
                return false;
            count *= 2;
        }
        if (pos > end_ || count > (end_ - pos) / refSize_)
            return false;
        refs = pos;
        return true;
    }

    std::optional<std::string> walk(uint64_t root) {
        std::vector<uint8_t> state(objects_, Unseen);
        std::vector<uint16_t> depth(objects_, 0);
        std::vector<uint32_t> values(objects_, 0);
        std::vector<Frame> stack;
        auto open = [&](uint64_t object) -> bool {
            Frame frame{object, 0, 0};
            if (!references(object, frame.refs, frame.count))
                return false;
            state[object] = Open;
            stack.push_back(frame);
            return true;
        };
        if (!open(root))
            return malformed();
        while (!stack.empty()) {
            Frame& top = stack.back();
            if (int(stack.size()) > max_)
                return deeperThan(max_);
            if (top.next == top.count) {
                state[top.object] = Done;
                depth[top.object] = uint16_t(top.deepest + 1);
                values[top.object] = uint32_t(top.values);
                Frame done = top;
                stack.pop_back();
                if (!stack.empty()) {
                    Frame& parent = stack.back();
                    parent.deepest = std::max(parent.deepest, int(depth[done.object]));
                    parent.values += done.values;
                    if (parent.values > PropertyListScanner::kMaxValues)
                        return tooMany();
                }
                continue;
            }
            uint64_t child = bigEndian(data_ + top.refs + top.next * refSize_, refSize_);
            ++top.next;
            if (child >= objects_)
                return malformed();
            if (state[child] == Open)
                return "refers to itself";
            if (state[child] == Done) {
                top.deepest = std::max(top.deepest, int(depth[child]));
                top.values += values[child];
                if (top.values > PropertyListScanner::kMaxValues)
                    return tooMany();
                continue;
            }
            if (!open(child))
                return malformed();
        }
        return std::nullopt;
    }

    static std::string malformed() { return "is not a well-formed binary property list"; }

    static std::string tooMany() {
        return "expands to more than " + std::to_string(PropertyListScanner::kMaxValues) + " values";
    }

    const uint8_t* data_;
    size_t size_;
    int max_;
    size_t offsetSize_ = 0, refSize_ = 0, end_ = 0;
    uint64_t table_ = 0, objects_ = 0;
};

} // namespace

std::optional<std::string> PropertyListScanner::refusal(std::string_view bytes, int maxDepth) {
    if (bytes.size() >= 8 && bytes.substr(0, 8) == "bplist00")
        return BinaryScan(bytes, maxDepth).run();
    return XmlScan(bytes, maxDepth).run();
}

} // namespace base
