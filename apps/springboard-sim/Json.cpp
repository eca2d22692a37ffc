/*
 * Prints base::Value as JSON text and parses JSON text back into it. Printing recurses over the
 * value and appends to one string, with the depth setting the indentation. Parsing is recursive
 * descent over a single cursor: value() looks at the next character and hands over to the reader
 * for that kind, and arrays and objects call value() again for their contents. The first failure
 * records a message and an empty optional then travels up through the callers. Dates and data do
 * not survive a round trip, as they print as a number and a small dictionary.
 */
#include "apps/springboard-sim/Json.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace sim {

namespace {

void printString(std::string& out, const std::string& s) {
    out += '"';
    // Unsigned, because with a signed char the bytes of UTF-8 text would be negative, count as
    // below 0x20 and be escaped. As it is, they pass through unchanged.
    for (unsigned char c : s) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += char(c);
            }
        }
    }
    out += '"';
}

// Writes a double so that it parses back as a double: the text has a point or an exponent, since
// bare digits would read as an integer.
void printDouble(std::string& out, double d) {
    if (!std::isfinite(d)) {
        out += "null";
        return;
    }
    char buf[32];
    // Whole numbers print as such ("20.0", not the shortest form "2e+01").
    if (d == std::trunc(d) && std::fabs(d) < 1e15) {
        // Below 1e15 this needs at most 15 digits, a sign and ".0", which fits the buffer.
        std::snprintf(buf, sizeof buf, "%.1f", d);
        out += buf;
        return;
    }
    // 17 significant digits identify a double, so this text stands if no shorter one does. For 0.1
    // it is 0.10000000000000001, and the loop replaces it with "0.1" at precision 1.
    std::snprintf(buf, sizeof buf, "%.17g", d);
    // Prefer the shortest text that reads back the same value.
    for (int precision = 1; precision < 17; ++precision) {
        char shortBuf[32];
        std::snprintf(shortBuf, sizeof shortBuf, "%.*g", precision, d);
        if (std::strtod(shortBuf, nullptr) == d) {
            std::snprintf(buf, sizeof buf, "%s", shortBuf);
            break;
        }
    }
    out += buf;
    std::string_view text(buf);
    // Whole numbers from 1e15 up can reach this point as bare digits: 1234567890123456 needs
    // precision 16 and prints without an exponent, so ".0" is added. 1e15 itself prints as "1e+15"
    // and is left alone.
    if (text.find_first_of(".eEn") == std::string_view::npos)
        out += ".0";
}

// Without indentation it writes nothing, which keeps the whole value on one line. With an indent
// of 2, depth 3 starts with 6 spaces.
void newline(std::string& out, int indent, int depth) {
    if (indent <= 0)
        return;
    out += '\n';
    out.append(size_t(indent * depth), ' ');
}

// `depth` is that of the value itself: members go one deeper and the closing bracket returns to
// it. The caller has already written the indentation before the value.
void printValue(std::string& out, const base::Value& v, int indent, int depth) {
    using T = base::Value::Type;
    switch (v.type()) {
    case T::Null:
        out += "null";
        break;
    case T::Bool:
        out += *v.asBool() ? "true" : "false";
        break;
    case T::Integer:
        out += std::to_string(*v.asInteger());
        break;
    case T::Double:
        printDouble(out, *v.asNumber());
        break;
    case T::String:
        printString(out, *v.asString());
        break;
    case T::Data:
        out += "{\"bytes\": " + std::to_string(v.asData()->size()) + "}";
        break;
    case T::Date:
        printDouble(out, v.asDate()->seconds);
        break;
    case T::Array: {
        const auto& a = *v.asArray();
        out += '[';
        for (size_t i = 0; i < a.size(); ++i) {
            // With indentation a line break follows the comma, so the blank is left out to avoid
            // trailing spaces.
            if (i)
                out += indent > 0 ? "," : ", ";
            newline(out, indent, depth + 1);
            printValue(out, a[i], indent, depth + 1);
        }
        // An empty array stays "[]" with no break inside; dictionaries do the same.
        if (!a.empty())
            newline(out, indent, depth);
        out += ']';
        break;
    }
    case T::Dictionary: {
        const auto& d = *v.asDictionary();
        out += '{';
        bool first = true;
        for (const auto& [key, member] : d) {
            if (!first)
                out += indent > 0 ? "," : ", ";
            first = false;
            newline(out, indent, depth + 1);
            printString(out, key);
            out += ": ";
            printValue(out, member, indent, depth + 1);
        }
        if (!d.empty())
            newline(out, indent, depth);
        out += '}';
        break;
    }
    }
}

// Reads one document from a view of the text, which must outlive the parser. The readers share
// pos_ and leave it just past what they consumed. After a failure pos_ stays where reading
// stopped, so a parser serves for one document.
class Parser {
  public:
    explicit Parser(std::string_view text) : text_(text) {}

    // The value may be followed by white space and nothing else, so "1 2" fails at the 2.
    std::optional<base::Value> document() {
        auto v = value(0);
        if (!v)
            return std::nullopt;
        skipSpace();
        if (pos_ != text_.size())
            return fail("unexpected text after the value");
        return v;
    }
    const std::string& error() const { return error_; }

  private:
    // Bounds the recursion, so deeply nested text ends in an error instead of using up the stack.
    // The outermost value has depth 0; one at 256 still parses, one at 257 does not.
    static constexpr int kMaxDepth = 256;

    // Keeps the first message, which is closest to the cause. Returning nullopt lets readers with
    // different result types use it in a return statement.
    std::nullopt_t fail(const std::string& why) {
        if (error_.empty())
            error_ = why + " at offset " + std::to_string(pos_);
        return std::nullopt;
    }
    void skipSpace() {
        while (pos_ < text_.size() &&
               (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r'))
            ++pos_;
    }
    // Moves the cursor on a full match and otherwise leaves it, so alternatives can be tried in
    // turn. It does not look at what follows: in "truex" the x is refused by whoever reads next.
    bool literal(std::string_view word) {
        if (text_.substr(pos_, word.size()) != word)
            return false;
        pos_ += word.size();
        return true;
    }

    // Skips leading white space itself, then chooses by the first character. The readers it calls
    // rely on that character having been checked.
    std::optional<base::Value> value(int depth) {
        if (depth > kMaxDepth)
            return fail("nested too deeply");
        skipSpace();
        if (pos_ >= text_.size())
            return fail("missing value");
        char c = text_[pos_];
        if (c == '{')
            return object(depth);
        if (c == '[')
            return array(depth);
        if (c == '"') {
            auto s = string();
            if (!s)
                return std::nullopt;
            return base::Value(std::move(*s));
        }
        if (literal("true"))
            return base::Value(true);
        if (literal("false"))
            return base::Value(false);
        if (literal("null"))
            return base::Value(nullptr);
        if (c == '-' || (c >= '0' && c <= '9'))
            return number();
        return fail("unexpected character");
    }

    // Scans the number's extent by hand, because strtod alone would also take forms such as "inf"
    // or hexadecimal. A point and an exponent each need at least one digit after them, so "1." and
    // "1e" fail.
    std::optional<base::Value> number() {
        size_t start = pos_;
        bool integral = true;
        if (text_[pos_] == '-')
            ++pos_;
        auto digits = [&] {
            size_t from = pos_;
            while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9')
                ++pos_;
            return pos_ > from;
        };
        if (!digits())
            return fail("malformed number");
        if (pos_ < text_.size() && text_[pos_] == '.') {
            integral = false;
            ++pos_;
            if (!digits())
                return fail("malformed number");
        }
        if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
            integral = false;
            ++pos_;
            if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-'))
                ++pos_;
            if (!digits())
                return fail("malformed number");
        }
        // A copy, since strtoll and strtod need a terminated string and the view may not end in
        // one.
        std::string token(text_.substr(start, pos_ - start));
        if (integral) {
            // strtoll sets errno on overflow but does not clear it on success.
            // 9223372036854775808, one past the largest int64, sets it and falls through to be
            // read as a double.
            errno = 0;
            char* end = nullptr;
            long long i = std::strtoll(token.c_str(), &end, 10);
            if (errno == 0)
                return base::Value(int64_t(i));
        }
        double d = std::strtod(token.c_str(), nullptr);
        // A number such as 1e400 becomes infinity in strtod and is refused.
        if (!std::isfinite(d))
            return fail("number out of range");
        return base::Value(d);
    }

    // Encodes one code point in one to four bytes: U+20AC becomes E2 82 AC. string() has already
    // ruled out lone surrogates.
    static void appendUtf8(std::string& out, uint32_t cp) {
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }

    // Reads exactly four hexadecimal digits of either case. It records no message, so the caller
    // can name the failure: a malformed escape or a lone surrogate.
    std::optional<uint32_t> hex4() {
        if (pos_ + 4 > text_.size())
            return std::nullopt;
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            char c = text_[pos_++];
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= uint32_t(c - '0');
            else if (c >= 'a' && c <= 'f')
                v |= uint32_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                v |= uint32_t(c - 'A' + 10);
            else
                return std::nullopt;
        }
        return v;
    }

    // The cursor must stand on the opening quote, which both callers have checked. It is used for
    // values and member names alike and returns the decoded text without quotes.
    std::optional<std::string> string() {
        ++pos_; // opening quote
        std::string out;
        while (pos_ < text_.size()) {
            char c = text_[pos_++];
            if (c == '"')
                return out;
            if (static_cast<unsigned char>(c) < 0x20)
                return fail("control character in string");
            if (c != '\\') {
                out += c;
                continue;
            }
            // A backslash at the very end leaves the loop and is reported as an unterminated
            // string.
            if (pos_ >= text_.size())
                break;
            char e = text_[pos_++];
            switch (e) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case '/':
                out += '/';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                auto cp = hex4();
                if (!cp)
                    return fail("malformed \\u escape");
                if (*cp >= 0xD800 && *cp < 0xDC00) {
                    if (!literal("\\u"))
                        return fail("lone surrogate");
                    auto low = hex4();
                    if (!low || *low < 0xDC00 || *low >= 0xE000)
                        return fail("lone surrogate");
                    *cp = 0x10000 + ((*cp - 0xD800) << 10) + (*low - 0xDC00);
                } else if (*cp >= 0xDC00 && *cp < 0xE000) {
                    return fail("lone surrogate");
                }
                appendUtf8(out, *cp);
                break;
            }
            default:
                return fail("unknown escape");
            }
        }
        return fail("unterminated string");
    }

    std::optional<base::Value> array(int depth) {
        ++pos_;
        base::Array items;
        skipSpace();
        // The closing bracket is accepted here or after an item, but not after a comma: in "[1,]"
        // value() meets the ']' and fails.
        if (pos_ < text_.size() && text_[pos_] == ']') {
            ++pos_;
            return base::Value(std::move(items));
        }
        for (;;) {
            auto item = value(depth + 1);
            if (!item)
                return std::nullopt;
            items.push_back(std::move(*item));
            skipSpace();
            if (pos_ < text_.size() && text_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (pos_ < text_.size() && text_[pos_] == ']') {
                ++pos_;
                return base::Value(std::move(items));
            }
            return fail("expected ',' or ']'");
        }
    }

    std::optional<base::Value> object(int depth) {
        ++pos_;
        base::Dictionary members;
        skipSpace();
        if (pos_ < text_.size() && text_[pos_] == '}') {
            ++pos_;
            return base::Value(std::move(members));
        }
        for (;;) {
            // After a comma this comes round again and demands a name, so "{"a": 1,}" is refused.
            skipSpace();
            if (pos_ >= text_.size() || text_[pos_] != '"')
                return fail("expected a member name");
            auto key = string();
            if (!key)
                return std::nullopt;
            skipSpace();
            if (pos_ >= text_.size() || text_[pos_] != ':')
                return fail("expected ':'");
            ++pos_;
            auto member = value(depth + 1);
            if (!member)
                return std::nullopt;
            // A repeated name overwrites the earlier member: {"a": 1, "a": 2} gives 2.
            members[*key] = std::move(*member);
            skipSpace();
            if (pos_ < text_.size() && text_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (pos_ < text_.size() && text_[pos_] == '}') {
                ++pos_;
                return base::Value(std::move(members));
            }
            return fail("expected ',' or '}'");
        }
    }

    std::string_view text_;
    // Does not pass the end of text_; literal() depends on that, as substr throws for a start
    // beyond the end.
    size_t pos_ = 0;
    std::string error_;
};

} // namespace

std::string Json::print(const base::Value& value, int indent) {
    std::string out;
    printValue(out, value, indent, 0);
    return out;
}

// `error` may be null and is left untouched on success.
std::optional<base::Value> Json::parse(std::string_view text, std::string* error) {
    Parser parser(text);
    auto v = parser.document();
    if (!v && error)
        *error = parser.error();
    return v;
}

} // namespace sim
