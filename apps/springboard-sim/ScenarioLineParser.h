#pragma once
// Reads one line of a scenario into a command: words (a double-quoted stretch
// may hold blanks and sit inside a word), numbers and JSON values, checked
// against what its verb takes and where it stands around `boot`.
#include "apps/springboard-sim/Scenario.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sim {

class ScenarioLineParser {
  public:
    // The line without its comment ('#' outside quotes) and surrounding blanks.
    static std::string body(const std::string& raw);

    // `text` is a line's body; relative files it names resolve against `folder`.
    ScenarioLineParser(int line, const std::string& text, const std::filesystem::path& folder);

    // The command, or nothing with the reason in `error`. `booted` says whether
    // a `boot` came before, and becomes true at one.
    std::optional<ScenarioCommand> parse(bool& booted, std::string& error);

  private:
    friend struct ScenarioVerb;

    struct Token {
        std::string text;
        bool quoted = false;
        size_t end = 0; // offset just past the token in the line
    };

    // One per kind of line, named in ScenarioVerb's table.
    bool bare();
    bool name();
    bool device();
    bool pref();
    bool point();
    bool longPress();
    bool forcePress();
    bool drag();
    bool swipe();
    bool pinch();
    bool touch();
    bool wait();
    bool rotate();
    bool volume();
    bool volumeButton();
    bool music();
    bool dump();
    bool expect();
    bool await();
    bool logLine();

    bool reason(const std::string& why);
    bool withinWaitLimit(double seconds);
    std::string word(size_t i) const;
    bool count(size_t n) { return count(n, n); }
    bool count(size_t lo, size_t hi);
    bool numbers(size_t from, size_t to);
    std::string restText(size_t index) const;
    bool json(size_t index);
    // PATH OP JSON from token `first` on.
    bool expectFrom(size_t first);

    const std::string& text_;
    const std::filesystem::path& folder_;
    std::vector<Token> tokens_;
    ScenarioCommand cmd_;
    std::string reason_;
};

} // namespace sim
