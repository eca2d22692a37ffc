/*
 * Turns scenario text into a list of commands, reading it line by line and giving up at the first
 * line that is refused. Blank and comment-only lines yield no command but still count towards the
 * line number.
 */
#include "apps/springboard-sim/Scenario.h"

#include "apps/springboard-sim/ScenarioLineParser.h"
#include "platform/base/RegularFile.h"

#include <sstream>

namespace sim {

std::variant<Scenario, ScenarioError> Scenario::parse(const std::string& text,
                                                      const std::filesystem::path& folder) {
    Scenario scenario;
    std::istringstream in(text);
    std::string raw;
    int line = 0;
    bool booted = false;
    while (std::getline(in, raw)) {
        ++line;
        std::string body = ScenarioLineParser::body(raw);
        if (body.empty())
            continue;
        std::string error;
        // Each line gets a new parser, because one gathers tokens and values for a single command.
        // It keeps references to `body` and `folder`, so both must outlive it.
        ScenarioLineParser parser(line, body, folder);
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
