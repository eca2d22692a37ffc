/*
 * Turns one scenario line into a checked command. The text is first cut into tokens, the first
 * token picks an entry in the verb table, and that entry's place relative to `boot` and its
 * handler decide whether the line is accepted. Handlers share the token list, the command being
 * filled and the reason for a refusal, so a parser object serves one line only. They check
 * argument counts and ranges here, which lets the runner index numbers and dereference values
 * without testing them again.
 */
#include "apps/springboard-sim/ScenarioLineParser.h"

#include "apps/springboard-sim/Json.h"
#include "apps/springboard-sim/ScenarioVerb.h"
#include "platform/base/Whitespace.h"
#include "platform/ui/Screen.h"

#include <cmath>
#include <cstdint>
#include <set>
#include <sstream>

namespace sim {

namespace {

// Accepts a string only if strtod consumes all of it and the result is finite: `1.5x`, `nan`,
// `inf` and an overflowing `1e400` are refused. The empty string needs its own test, since there
// the end pointer would equal the end of the text and it would pass as 0.
std::optional<double> number(const std::string& s) {
    if (s.empty())
        return std::nullopt;
    char* end = nullptr;
    double d = std::strtod(s.c_str(), &end);
    if (end != s.c_str() + s.size() || !std::isfinite(d))
        return std::nullopt;
    return d;
}

} // namespace

std::string ScenarioLineParser::body(const std::string& raw) {
    bool inQuote = false;
    size_t end = raw.size();
    for (size_t i = 0; i < raw.size(); ++i) {
        // Inside quotes a backslash hides the next character from the scan, so `\"` does not end
        // the quote and a later '#' in it is still text. Outside quotes a backslash has no special
        // meaning.
        if (raw[i] == '\\' && inQuote && i + 1 < raw.size()) {
            ++i;
            continue;
        }
        if (raw[i] == '"') {
            inQuote = !inQuote;
        } else if (raw[i] == '#' && !inQuote) {
            end = i;
            break;
        }
    }
    return std::string(base::trimWhitespace(std::string_view(raw).substr(0, end)));
}

// The text and folder are held by reference, not copied, so the caller must keep both alive until
// parse() has returned.
ScenarioLineParser::ScenarioLineParser(int line, const std::string& text, const std::filesystem::path& folder)
    : text_(text), folder_(folder) {
    cmd_.line = line;
}

// Expects text with at least one non-blank character, because the first token is read as the verb;
// Scenario::parse skips empty bodies before coming here.
std::optional<ScenarioCommand> ScenarioLineParser::parse(bool& booted, std::string& error) {
    // Splits at blanks; a double-quoted stretch (with \" and \\ escapes) may hold
    // blanks and may sit inside a word (title="Harlem Shake").
    size_t i = 0;
    while (i < text_.size()) {
        while (i < text_.size() && (text_[i] == ' ' || text_[i] == '\t'))
            ++i;
        if (i >= text_.size())
            break;
        Token t;
        while (i < text_.size() && text_[i] != ' ' && text_[i] != '\t') {
            if (text_[i] != '"') {
                t.text += text_[i++];
                continue;
            }
            // One quoted stretch marks the whole token as quoted, even in `title="x"`. The mark
            // also lets `""` count as a token, although its text is empty.
            t.quoted = true;
            ++i;
            bool closed = false;
            while (i < text_.size()) {
                char c = text_[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                // Only `\"` and `\\` are shortened to one character; any other backslash stays in
                // the text together with what follows it.
                if (c == '\\' && i < text_.size() && (text_[i] == '"' || text_[i] == '\\'))
                    c = text_[i++];
                t.text += c;
            }
            if (!closed) {
                error = "unterminated quote";
                return std::nullopt;
            }
        }
        // The offset refers to the original line, not to the unquoted text, so restText() and
        // json() can cut out what follows this token with its quotes intact.
        t.end = i;
        tokens_.push_back(std::move(t));
    }
    cmd_.verb = tokens_[0].text;
    const std::string& v = cmd_.verb;

    const ScenarioVerb* verb = ScenarioVerb::named(v);
    using Place = ScenarioVerb::Place;
    if (!verb) {
        error = "unknown command '" + v + "'";
        return std::nullopt;
    }
    // `boot` shares the check of the verbs that precede it, so a second `boot` is refused too.
    if ((verb->place == Place::BeforeBoot || verb->place == Place::Boot) && booted) {
        error = "'" + v + "' must come before boot";
        return std::nullopt;
    }
    if (verb->place == Place::AfterBoot && !booted) {
        error = "'" + v + "' needs boot first";
        return std::nullopt;
    }
    // Calls the handler through the member pointer in the verb table. A handler that returns false
    // without giving a reason gets the general "malformed" message.
    if (!(this->*verb->parse)()) {
        error = reason_.empty() ? "malformed '" + v + "' command" : v + ": " + reason_;
        return std::nullopt;
    }
    // Set only once the line has been accepted, so a `boot` with extra arguments does not count as
    // one.
    booted = booted || verb->place == Place::Boot;
    return cmd_;
}

// Returns false so that a handler can end with `return reason(...)`. The first reason is kept, so
// a later, more general one cannot replace it.
bool ScenarioLineParser::reason(const std::string& why) {
    if (reason_.empty())
        reason_ = why;
    return false;
}

bool ScenarioLineParser::withinWaitLimit(double seconds) {
    if (seconds <= Scenario::kMaxWaitSeconds)
        return true;
    std::ostringstream limit;
    limit << Scenario::kMaxWaitSeconds;
    return reason("at most " + limit.str() + " seconds");
}

// Gives an empty string past the last token, which lets handlers look at a word before they have
// checked the count.
std::string ScenarioLineParser::word(size_t i) const {
    return i < tokens_.size() ? tokens_[i].text : std::string();
}

// Counts include the verb itself: a verb with two arguments asks for 3. Both bounds are inclusive.
bool ScenarioLineParser::count(size_t lo, size_t hi) {
    if (tokens_.size() < lo)
        return reason("too few arguments");
    if (tokens_.size() > hi)
        return reason("too many arguments");
    return true;
}

// Both ends are inclusive, and the values are appended in token order, so token `from` becomes the
// first number a handler adds.
bool ScenarioLineParser::numbers(size_t from, size_t to) {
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
std::string ScenarioLineParser::restText(size_t index) const {
    std::string rest(base::trimWhitespace(text_.substr(tokens_[index - 1].end)));
    // `"a b"` as the only argument becomes a b, while `say "a b"` stays as written because more
    // than one token follows. A word like `x="a"` is marked quoted but does not begin with a
    // quote, so it stays raw as well.
    if (index + 1 == tokens_.size() && tokens_[index].quoted && rest.size() >= 2 && rest.front() == '"' &&
        rest.back() == '"')
        return tokens_[index].text;
    return rest;
}

// JSON is the raw rest of the line, so it keeps its own quoting.
bool ScenarioLineParser::json(size_t index) {
    std::string error;
    // In `expect p == "x y"` the last token's text is already x y, which is not JSON. The slice
    // after `==` still has its quotes and parses as a string.
    cmd_.value = Json::parse(std::string(base::trimWhitespace(text_.substr(tokens_[index - 1].end))), &error);
    return cmd_.value ? true : reason("bad JSON (" + error + ")");
}

bool ScenarioLineParser::bare() {
    return count(1);
}

bool ScenarioLineParser::name() {
    // The comma stores the word only after the count has passed, then an empty `""` is refused.
    return count(2) && (cmd_.word = word(1), !cmd_.word.empty());
}

bool ScenarioLineParser::device() {
    cmd_.word = word(1);
    return count(2) &&
           (ui::Screen::profileNamed(word(1)) ? true : reason("unknown device '" + word(1) + "'"));
}

bool ScenarioLineParser::pref() {
    if (!count(3, SIZE_MAX))
        return false;
    cmd_.word = word(1);
    // An unquoted `delete` leaves the value empty, which the runner takes as removal. `pref KEY
    // "delete"` goes on to the JSON branch and stores that string.
    if (tokens_.size() == 3 && word(2) == "delete" && !tokens_[2].quoted)
        return true;
    return json(2);
}

bool ScenarioLineParser::point() {
    return count(3) && numbers(1, 2);
}

bool ScenarioLineParser::longPress() {
    if (!(count(3, 4) && numbers(1, tokens_.size() - 1)))
        return false;
    if (cmd_.numbers.size() == 3 && cmd_.numbers[2] <= 0)
        return reason("seconds must be positive");
    return true;
}

bool ScenarioLineParser::forcePress() {
    if (!(count(3, 4) && numbers(1, tokens_.size() - 1)))
        return false;
    if (cmd_.numbers.size() == 3 && (cmd_.numbers[2] < 0 || cmd_.numbers[2] > 1))
        return reason("force fraction must lie in 0..1");
    return true;
}

bool ScenarioLineParser::drag() {
    if (!count(5, 8))
        return false;
    size_t last = tokens_.size() - 1;
    // Strips a trailing `fingers N` before the numbers are read. `drag 10 20 30 40 0.5 fingers 2`
    // has 8 tokens, so `last` drops from 7 to 5 and tokens 1 to 5 are the coordinates and the
    // seconds; without the seconds it ends at 4.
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

bool ScenarioLineParser::swipe() {
    static const std::set<std::string> dirs = {"left", "right", "up", "down"};
    cmd_.op = word(1);
    return count(4) && (dirs.count(word(1)) ? true : reason("direction must be left, right, up or down")) &&
           numbers(2, 3);
}

bool ScenarioLineParser::pinch() {
    if (!(count(4, 5) && numbers(1, tokens_.size() - 1)))
        return false;
    if (cmd_.numbers[2] <= 0)
        return reason("scale must be positive");
    return true;
}

bool ScenarioLineParser::touch() {
    if (!count(5, 7))
        return false;
    cmd_.op = word(1);
    if (cmd_.op != "down" && cmd_.op != "move" && cmd_.op != "up")
        return reason("phase must be down, move or up");
    if (!numbers(2, 4))
        return false;
    // The runner converts the id to an unsigned integer, so negative and fractional ids are turned
    // away here.
    if (cmd_.numbers[0] < 0 || cmd_.numbers[0] != std::floor(cmd_.numbers[0]))
        return reason("touch id must be a whole number");
    // Five tokens are a touch without force and seven one with it, so six can only mean that the
    // last pair is incomplete.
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

// Borrows the volume check, which is exactly one number that is not negative, and adds the upper
// limit; `wait 0` is allowed.
bool ScenarioLineParser::wait() {
    return volume() && withinWaitLimit(cmd_.numbers[0]);
}

bool ScenarioLineParser::volume() {
    if (!(count(2) && numbers(1, 1)))
        return false;
    if (cmd_.numbers[0] < 0)
        return reason("must not be negative");
    return true;
}

bool ScenarioLineParser::rotate() {
    if (!(count(2) && numbers(1, 1)))
        return false;
    double o = cmd_.numbers[0];
    if (o != 1 && o != 2 && o != 3 && o != 4)
        return reason("orientation must be 1, 2, 3 or 4");
    return true;
}

bool ScenarioLineParser::volumeButton() {
    cmd_.word = word(1);
    return count(2) && (word(1) == "up" || word(1) == "down" ? true : reason("must be up or down"));
}

bool ScenarioLineParser::music() {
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
        // A repeated field is refused even if one of the two is '-', because the key is recorded
        // before the value is looked at.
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

// [STATE-PATH] [> FILE], the file also written against the '>' (">state.json").
bool ScenarioLineParser::dump() {
    // `i` moves over each part that is recognised, and the line is good only if it ends at the
    // token count. In `dump media > s.json` it goes from 1 to 2 for the path, then past '>' and
    // the file to 4. The quoted test comes before front() because only a quoted token can be
    // empty; it also lets a quoted path begin with '>'.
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

bool ScenarioLineParser::expect() {
    return expectFrom(1);
}

// The least is five tokens: the verb, the seconds, and then path, operator and JSON from token 2.
// Unlike `wait`, zero seconds are refused.
bool ScenarioLineParser::await() {
    if (!(count(5, SIZE_MAX) && numbers(1, 1)))
        return false;
    if (cmd_.numbers[0] <= 0)
        return reason("seconds must be positive");
    return withinWaitLimit(cmd_.numbers[0]) && expectFrom(2);
}

bool ScenarioLineParser::logLine() {
    if (tokens_.size() < 2)
        return false;
    cmd_.word = restText(1);
    return true;
}

bool ScenarioLineParser::expectFrom(size_t first) {
    if (!count(first + 3, SIZE_MAX))
        return false;
    cmd_.word = word(first);
    cmd_.op = word(first + 1);
    static const std::set<std::string> ops = {"==", "!=", "<", "<=", ">", ">=", "~="};
    if (!ops.count(cmd_.op))
        return reason("unknown operator '" + cmd_.op + "'");
    return json(first + 2);
}

} // namespace sim
