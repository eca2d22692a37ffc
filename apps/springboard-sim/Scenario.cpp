#include "apps/springboard-sim/Scenario.h"

#include "apps/springboard-sim/Json.h"
#include "platform/base/RegularFile.h"
#include "platform/base/Whitespace.h"
#include "platform/ui/Screen.h"

#include <cmath>
#include <set>
#include <sstream>

namespace sim {

namespace {

struct Token {
    std::string text;
    bool quoted = false;
    size_t end = 0; // offset just past the token in the line
};

// Splits at blanks; a double-quoted stretch (with \" and \\ escapes) may hold
// blanks and may sit inside a word (title="Harlem Shake").
std::optional<std::vector<Token>> tokenize(const std::string& line, std::string& error) {
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        if (i >= line.size())
            break;
        Token t;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
            if (line[i] != '"') {
                t.text += line[i++];
                continue;
            }
            t.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\'))
                    c = line[i++];
                t.text += c;
            }
            if (!closed) {
                error = "unterminated quote";
                return std::nullopt;
            }
        }
        t.end = i;
        tokens.push_back(std::move(t));
    }
    return tokens;
}

// '#' starts a comment outside quotes.
std::string stripComment(const std::string& line) {
    bool inQuote = false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\' && inQuote && i + 1 < line.size()) {
            ++i;
            continue;
        }
        if (line[i] == '"')
            inQuote = !inQuote;
        else if (line[i] == '#' && !inQuote)
            return line.substr(0, i);
    }
    return line;
}

std::optional<double> number(const std::string& s) {
    if (s.empty())
        return std::nullopt;
    char* end = nullptr;
    double d = std::strtod(s.c_str(), &end);
    if (end != s.c_str() + s.size() || !std::isfinite(d))
        return std::nullopt;
    return d;
}

class LineParser {
  public:
    LineParser(int line, const std::string& text, const std::filesystem::path& folder)
        : text_(text), folder_(folder) {
        cmd_.line = line;
    }

    std::optional<ScenarioCommand> parse(bool& booted, std::string& error) {
        auto tokens = tokenize(text_, error);
        if (!tokens)
            return std::nullopt;
        tokens_ = std::move(*tokens);
        cmd_.verb = tokens_[0].text;
        const std::string& v = cmd_.verb;

        static const std::set<std::string> beforeBoot = {"device", "pref", "without", "boot"};
        if (beforeBoot.count(v)) {
            if (booted)
                return fail(error, "'" + v + "' must come before boot");
        } else if (!booted) {
            static const std::set<std::string> known = {
                "post", "activator", "tap", "doubletap", "longpress", "forcepress", "drag", "swipe", "pinch",
                "touch", "wait", "home", "launch", "rotate", "volume", "volume-button", "music", "screenshot",
                "dump", "log-clear", "expect", "await", "expect-log", "expect-no-log"};
            if (known.count(v))
                return fail(error, "'" + v + "' needs boot first");
        }

        bool ok = false;
        if (v == "boot" || v == "home" || v == "log-clear") {
            ok = count(1);
            booted = booted || v == "boot";
        } else if (v == "device") {
            ok = count(2) && (ui::Screen::profileNamed(word(1)) ? true : reason("unknown device '" + word(1) + "'"));
            cmd_.word = word(1);
        } else if (v == "without" || v == "post" || v == "activator" || v == "launch" || v == "screenshot") {
            ok = count(2) && (cmd_.word = word(1), !cmd_.word.empty());
        } else if (v == "dump") {
            ok = dumpCommand();
        } else if (v == "pref") {
            ok = prefCommand();
        } else if (v == "tap" || v == "doubletap") {
            ok = count(3) && numbers(1, 2);
        } else if (v == "longpress" || v == "forcepress") {
            ok = count(3, 4) && numbers(1, tokens_.size() - 1);
            if (ok && v == "forcepress" && cmd_.numbers.size() == 3 && (cmd_.numbers[2] < 0 || cmd_.numbers[2] > 1))
                ok = reason("force fraction must lie in 0..1");
            if (ok && v == "longpress" && cmd_.numbers.size() == 3 && cmd_.numbers[2] <= 0)
                ok = reason("seconds must be positive");
        } else if (v == "drag") {
            ok = dragCommand();
        } else if (v == "swipe") {
            static const std::set<std::string> dirs = {"left", "right", "up", "down"};
            ok = count(4) && (dirs.count(word(1)) ? true : reason("direction must be left, right, up or down")) &&
                 numbers(2, 3);
            cmd_.op = word(1);
        } else if (v == "pinch") {
            ok = count(4, 5) && numbers(1, tokens_.size() - 1);
            if (ok && cmd_.numbers[2] <= 0)
                ok = reason("scale must be positive");
        } else if (v == "touch") {
            ok = touchCommand();
        } else if (v == "wait" || v == "volume") {
            ok = count(2) && numbers(1, 1);
            if (ok && cmd_.numbers[0] < 0)
                ok = reason("must not be negative");
            if (ok && v == "wait")
                ok = withinWaitLimit(cmd_.numbers[0]);
        } else if (v == "rotate") {
            ok = count(2) && numbers(1, 1);
            double o = ok ? cmd_.numbers[0] : 0;
            if (ok && (o != 1 && o != 2 && o != 3 && o != 4))
                ok = reason("orientation must be 1, 2, 3 or 4");
        } else if (v == "volume-button") {
            ok = count(2) && (word(1) == "up" || word(1) == "down" ? true : reason("must be up or down"));
            cmd_.word = word(1);
        } else if (v == "music") {
            ok = musicCommand();
        } else if (v == "expect") {
            ok = expectCommand(1);
        } else if (v == "await") {
            ok = count(5, SIZE_MAX) && numbers(1, 1);
            if (ok && cmd_.numbers[0] <= 0)
                ok = reason("seconds must be positive");
            ok = ok && withinWaitLimit(cmd_.numbers[0]) && expectCommand(2);
        } else if (v == "expect-log" || v == "expect-no-log") {
            ok = tokens_.size() >= 2;
            if (ok)
                cmd_.word = restText(1);
        } else {
            return fail(error, "unknown command '" + v + "'");
        }
        if (!ok)
            return fail(error, reason_.empty() ? "malformed '" + v + "' command" : v + ": " + reason_);
        return cmd_;
    }

  private:
    std::nullopt_t fail(std::string& error, const std::string& why) {
        error = why;
        return std::nullopt;
    }
    bool reason(const std::string& why) {
        if (reason_.empty())
            reason_ = why;
        return false;
    }
    bool withinWaitLimit(double seconds) {
        if (seconds <= Scenario::kMaxWaitSeconds)
            return true;
        std::ostringstream limit;
        limit << Scenario::kMaxWaitSeconds;
        return reason("at most " + limit.str() + " seconds");
    }
    std::string word(size_t i) const { return i < tokens_.size() ? tokens_[i].text : std::string(); }
    bool count(size_t n) { return count(n, n); }
    bool count(size_t lo, size_t hi) {
        if (tokens_.size() < lo)
            return reason("too few arguments");
        if (tokens_.size() > hi)
            return reason("too many arguments");
        return true;
    }
    bool numbers(size_t from, size_t to) {
        for (size_t i = from; i <= to; ++i) {
            auto d = number(word(i));
            if (!d)
                return reason("'" + word(i) + "' is not a number");
            cmd_.numbers.push_back(*d);
        }
        return true;
    }
    // The raw text after token `index - 1`: JSON keeps its own quotes, a lone
    // quoted text loses them.
    std::string restText(size_t index) const {
        std::string rest(base::trimWhitespace(text_.substr(tokens_[index - 1].end)));
        if (index + 1 == tokens_.size() && tokens_[index].quoted && rest.size() >= 2 && rest.front() == '"' &&
            rest.back() == '"')
            return tokens_[index].text;
        return rest;
    }
    // JSON is the raw rest of the line, so it keeps its own quoting.
    bool json(size_t index) {
        std::string error;
        cmd_.value = Json::parse(std::string(base::trimWhitespace(text_.substr(tokens_[index - 1].end))), &error);
        return cmd_.value ? true : reason("bad JSON (" + error + ")");
    }

    bool prefCommand() {
        if (!count(3, SIZE_MAX))
            return false;
        cmd_.word = word(1);
        if (tokens_.size() == 3 && word(2) == "delete" && !tokens_[2].quoted)
            return true;
        return json(2);
    }

    // [STATE-PATH] [> FILE], the file also written against the '>' (">state.json").
    bool dumpCommand() {
        size_t i = 1;
        if (i < tokens_.size() && (tokens_[i].quoted || word(i).front() != '>'))
            cmd_.word = word(i++);
        if (i < tokens_.size() && !tokens_[i].quoted && word(i).front() == '>') {
            std::string file = word(i).substr(1);
            if (file.empty() && i + 1 < tokens_.size())
                file = word(++i);
            if (file.empty())
                return reason("'>' needs a file");
            cmd_.outputFile = file;
            ++i;
        }
        return i == tokens_.size() ? true : reason("expects [STATE-PATH] [> FILE]");
    }

    bool dragCommand() {
        if (!count(5, 8))
            return false;
        size_t last = tokens_.size() - 1;
        if (tokens_.size() >= 7 && word(tokens_.size() - 2) == "fingers") {
            auto n = number(word(last));
            if (!n || *n < 1 || *n > 5 || *n != std::floor(*n))
                return reason("fingers must be 1 to 5");
            cmd_.fingers = int(*n);
            last -= 2;
        }
        if (last < 4 || last > 5)
            return reason("expects X1 Y1 X2 Y2 [SECONDS] [fingers N]");
        if (!numbers(1, last))
            return false;
        if (cmd_.numbers.size() == 5 && cmd_.numbers[4] <= 0)
            return reason("seconds must be positive");
        return true;
    }

    bool touchCommand() {
        if (!count(5, 7))
            return false;
        cmd_.op = word(1);
        if (cmd_.op != "down" && cmd_.op != "move" && cmd_.op != "up")
            return reason("phase must be down, move or up");
        if (!numbers(2, 4))
            return false;
        if (cmd_.numbers[0] < 0 || cmd_.numbers[0] != std::floor(cmd_.numbers[0]))
            return reason("touch id must be a whole number");
        if (tokens_.size() == 6)
            return reason("force needs a value");
        if (tokens_.size() == 7) {
            auto f = number(word(6));
            if (word(5) != "force" || !f || *f < 0)
                return reason("expects 'force F' with F ≥ 0");
            cmd_.force = f;
        }
        return true;
    }

    bool musicCommand() {
        if (!count(2, SIZE_MAX))
            return false;
        cmd_.word = word(1);
        static const std::set<std::string> plain = {"play", "pause", "next", "previous", "stop"};
        if (plain.count(cmd_.word))
            return count(2);
        if (cmd_.word != "load")
            return reason("unknown music command '" + cmd_.word + "'");
        std::set<std::string> seen;
        for (size_t i = 2; i < tokens_.size(); ++i) {
            const std::string& t = tokens_[i].text;
            auto eq = t.find('=');
            if (eq == std::string::npos)
                return reason("expects FIELD=VALUE, not '" + t + "'");
            std::string key = t.substr(0, eq), val = t.substr(eq + 1);
            if (!seen.insert(key).second)
                return reason("field '" + key + "' given twice");
            // Only an unquoted '-' means absent; "-" in quotes is the text itself.
            bool absent = val == "-" && !tokens_[i].quoted;
            if (absent)
                continue;
            if (key == "title") {
                cmd_.track.title = val;
            } else if (key == "artist") {
                cmd_.track.artist = val;
            } else if (key == "artwork") {
                if (val.empty())
                    return reason("artwork needs a file");
                std::filesystem::path p(val);
                cmd_.artworkFile = p.is_absolute() ? p : folder_ / p;
            } else if (key == "duration" || key == "elapsed") {
                auto d = number(val);
                if (!d || *d < 0)
                    return reason(key + " must be a number of seconds ≥ 0");
                (key == "duration" ? cmd_.track.duration : cmd_.track.elapsed) = *d;
            } else {
                return reason("unknown field '" + key + "'");
            }
        }
        return true;
    }

    // PATH OP JSON from token `first` on.
    bool expectCommand(size_t first) {
        if (!count(first + 3, SIZE_MAX))
            return false;
        cmd_.word = word(first);
        cmd_.op = word(first + 1);
        static const std::set<std::string> ops = {"==", "!=", "<", "<=", ">", ">=", "~="};
        if (!ops.count(cmd_.op))
            return reason("unknown operator '" + cmd_.op + "'");
        return json(first + 2);
    }

    const std::string& text_;
    const std::filesystem::path& folder_;
    std::vector<Token> tokens_;
    ScenarioCommand cmd_;
    std::string reason_;
};

} // namespace

std::variant<Scenario, ScenarioError> Scenario::parse(const std::string& text, const std::filesystem::path& folder) {
    Scenario scenario;
    std::istringstream in(text);
    std::string raw;
    int line = 0;
    bool booted = false;
    while (std::getline(in, raw)) {
        ++line;
        std::string body(base::trimWhitespace(stripComment(raw)));
        if (body.empty())
            continue;
        std::string error;
        LineParser parser(line, body, folder);
        auto cmd = parser.parse(booted, error);
        if (!cmd)
            return ScenarioError{line, error};
        scenario.commands_.push_back(std::move(*cmd));
    }
    return scenario;
}

std::variant<Scenario, ScenarioError> Scenario::load(const std::filesystem::path& file) {
    auto text = base::RegularFile::read(file, kMaxFileBytes);
    if (auto* error = std::get_if<base::RegularFile::Error>(&text))
        return ScenarioError{0, "cannot read " + error->message};
    return parse(std::get<std::string>(text), file.parent_path().empty() ? "." : file.parent_path());
}

} // namespace sim
