#pragma once
// The scenario language's verbs: the one list of them, each with where it may
// stand around `boot`, how its line is read and how it runs. The parser and
// the runner both go through it, so a verb is added in one place.
#include <string_view>

namespace sim {

class ScenarioLineParser;
class ScenarioRunner;
struct ScenarioCommand;

struct ScenarioVerb {
    enum class Place {
        BeforeBoot, // device, pref, without
        Boot,       // boot itself, once
        AfterBoot,  // everything that needs the phone
        Anywhere,   // home, log-clear
    };

    const char* name;
    Place place;
    // Reads the line's arguments into the parser's command; false with a reason.
    bool (ScenarioLineParser::*parse)();
    void (ScenarioRunner::*run)(const ScenarioCommand& command);

    // The verb called `name`, or nullptr.
    static const ScenarioVerb* named(std::string_view name);
};

} // namespace sim
