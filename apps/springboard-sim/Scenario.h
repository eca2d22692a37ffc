#pragma once
// A scenario file: one command per line, '#' starts a comment. Parsing checks
// every line (words, numbers, JSON values, the order around `boot`) before
// anything runs, so a malformed line stops the run with its number.
// `dump [STATE-PATH] [> FILE]` prints the state (or the part at a path as
// `expect` names it: `dump media`, `dump tunelet.tuneletView`) to standard
// output, or with '>' writes it to FILE instead.
#include "platform/base/Value.h"
#include "platform/mediaremote/DemoTrack.h"

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace sim {

struct ScenarioCommand {
    int line = 0;
    std::string verb;                 // "tap", "music", "expect", ...
    std::string word;                 // sub-command, name, key, path, file or text
    std::string op;                   // expect's operator; swipe's or touch's direction/phase
    std::vector<double> numbers;      // coordinates, seconds, levels in written order
    std::optional<base::Value> value; // pref's and expect's JSON (nothing: `pref KEY delete`)
    int fingers = 1;                  // drag
    std::optional<double> force;      // touch
    // music load: the host artwork file is kept apart from the track, which
    // only knows phone paths.
    DemoTrack track;
    std::optional<std::filesystem::path> artworkFile;
    // dump: the file after '>' (nothing: standard output).
    std::optional<std::filesystem::path> outputFile;
};

struct ScenarioError {
    int line = 0;
    std::string message;
};

class Scenario {
  public:
    // Relative files named by the scenario (artwork) resolve against `folder`.
    static std::variant<Scenario, ScenarioError> parse(const std::string& text,
                                                       const std::filesystem::path& folder = ".");
    // Only a regular file of at most kMaxFileBytes is read (a FIFO or
    // /dev/zero is refused unread); the error names the file (line 0).
    static std::variant<Scenario, ScenarioError> load(const std::filesystem::path& file);

    static constexpr size_t kMaxFileBytes = 16 * 1024 * 1024;
    // The longest `wait` and `await`: a virtual day, far beyond any scripted
    // run and still finished in seconds.
    static constexpr double kMaxWaitSeconds = 86400;

    const std::vector<ScenarioCommand>& commands() const { return commands_; }

  private:
    std::vector<ScenarioCommand> commands_;
};

} // namespace sim
