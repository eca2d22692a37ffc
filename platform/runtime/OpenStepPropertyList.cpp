/*
 * Recursive-descent parser for text property lists. parse() makes one parser whose methods share
 * the cursor pos_: value() picks dictionary, array or string by the next character, calls itself
 * for nested values and string() for keys and plain text. On success the cursor stands just past
 * what was read; a failure travels up as nullopt, without a partial result.
 */
#include "platform/runtime/OpenStepPropertyList.h"

#include <cctype>

namespace rt {

namespace {

// The cast is needed because isalnum is undefined for negative values, which a plain char may hold
// for non-ASCII bytes.
bool isBareChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '+' || c == '/' ||
           c == ':' || c == '.' || c == '-';
}

} // namespace

std::optional<base::Value> OpenStepPropertyList::parse(std::string_view text) {
    OpenStepPropertyList parser(text);
    auto result = parser.value(0);
    // The text must be one value: only spaces and comments may follow it, so "{} x" is refused.
    if (!result || !parser.skipSpaceAndComments() || !parser.atEnd())
        return std::nullopt;
    return result;
}

bool OpenStepPropertyList::skipSpaceAndComments() {
    while (!atEnd()) {
        char c = text_[pos_];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++pos_;
        } else if (text_.substr(pos_, 2) == "//") {
            size_t eol = text_.find('\n', pos_);
            pos_ = eol == std::string_view::npos ? text_.size() : eol + 1;
        } else if (text_.substr(pos_, 2) == "/*") {
            // Searching from two characters on keeps the star that opens the comment from also
            // closing it.
            size_t close = text_.find("*/", pos_ + 2);
            if (close == std::string_view::npos)
                return false;
            pos_ = close + 2;
        } else {
            break;
        }
    }
    return true;
}

std::optional<std::string> OpenStepPropertyList::string() {
    if (!skipSpaceAndComments() || atEnd())
        return std::nullopt;
    std::string out;
    if (text_[pos_] == '"') {
        for (++pos_; !atEnd(); ++pos_) {
            char c = text_[pos_];
            if (c == '"') {
                ++pos_;
                return out;
            }
            if (c == '\\') {
                if (++pos_ >= text_.size())
                    return std::nullopt;
                c = text_[pos_];
                // n, t and r become control characters; another escaped character stands for
                // itself, so an escaped quote does not end the string.
                out += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
            } else {
                out += c;
            }
        }
        return std::nullopt; // unterminated
    }
    // The slash is a bare character, so two slashes inside a bare string are text; they start a
    // comment only between tokens.
    while (!atEnd() && isBareChar(text_[pos_]))
        out += text_[pos_++];
    if (out.empty())
        return std::nullopt;
    return out;
}

std::optional<base::Value> OpenStepPropertyList::value(int depth) {
    // The outermost value has depth 0, so depth 64 is still read and 65 refused, which bounds the
    // recursion on hostile nesting.
    if (depth > kMaxDepth || !skipSpaceAndComments() || atEnd())
        return std::nullopt;
    char open = text_[pos_];
    if (open == '{') {
        ++pos_;
        base::Dictionary dict;
        for (;;) {
            if (!skipSpaceAndComments() || atEnd())
                return std::nullopt;
            if (text_[pos_] == '}') {
                ++pos_;
                return base::Value(std::move(dict));
            }
            auto key = string();
            if (!key || !skipSpaceAndComments() || atEnd() || text_[pos_] != '=')
                return std::nullopt;
            ++pos_;
            auto item = value(depth + 1);
            // The semicolon is required after the last entry too: "{ a = b }" is refused.
            if (!item || !skipSpaceAndComments() || atEnd() || text_[pos_] != ';')
                return std::nullopt;
            ++pos_;
            dict[*key] = std::move(*item);
        }
    }
    if (open == '(') {
        ++pos_;
        base::Array array;
        for (;;) {
            if (!skipSpaceAndComments() || atEnd())
                return std::nullopt;
            if (text_[pos_] == ')') {
                ++pos_;
                return base::Value(std::move(array));
            }
            auto item = value(depth + 1);
            if (!item || !skipSpaceAndComments() || atEnd())
                return std::nullopt;
            array.push_back(std::move(*item));
            // A comma before the closing bracket is accepted, so "(a, b,)" gives two items.
            if (text_[pos_] == ',')
                ++pos_;
            else if (text_[pos_] != ')')
                return std::nullopt;
        }
    }
    auto text = string();
    if (!text)
        return std::nullopt;
    return base::Value(std::move(*text));
}

} // namespace rt
