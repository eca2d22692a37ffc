#pragma once
// Runs a parsed scenario on the simulator, command by command. Failed
// expectations are reported on `failures` with the line, path, expected and
// actual value; dumps without a file go to `output`.
#include "apps/springboard-sim/Scenario.h"
#include "platform/ui/Screen.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace sim {

class Simulator;

class ScenarioRunner {
  public:
    ScenarioRunner(Simulator& simulator, std::string name, std::ostream& output, std::ostream& failures);

    // The scenario's own `device` and `without` lines add to these.
    void setDefaults(ui::DeviceProfile device, std::vector<std::string> without, bool play);

    // Answers the number of failed expectations.
    int run(const Scenario& scenario);
    // Parsed commands, in order, without the file around them.
    int run(const std::vector<ScenarioCommand>& commands);

  private:
    friend struct ScenarioVerb;

    // One per verb, named in ScenarioVerb's table.
    void device(const ScenarioCommand& cmd);
    void pref(const ScenarioCommand& cmd);
    void without(const ScenarioCommand& cmd);
    void boot(const ScenarioCommand& cmd);
    void home(const ScenarioCommand& cmd);
    void logClear(const ScenarioCommand& cmd);
    void post(const ScenarioCommand& cmd);
    void activator(const ScenarioCommand& cmd);
    void tap(const ScenarioCommand& cmd);
    void doubleTap(const ScenarioCommand& cmd);
    void longPress(const ScenarioCommand& cmd);
    void forcePress(const ScenarioCommand& cmd);
    void drag(const ScenarioCommand& cmd);
    void swipe(const ScenarioCommand& cmd);
    void pinch(const ScenarioCommand& cmd);
    void touch(const ScenarioCommand& cmd);
    void wait(const ScenarioCommand& cmd);
    void launch(const ScenarioCommand& cmd);
    void rotate(const ScenarioCommand& cmd);
    void volume(const ScenarioCommand& cmd);
    void volumeButton(const ScenarioCommand& cmd);
    void music(const ScenarioCommand& cmd);
    void screenshot(const ScenarioCommand& cmd);
    void dump(const ScenarioCommand& cmd);
    void expect(const ScenarioCommand& cmd);
    // Runs the loop until the expectation holds or cmd.numbers[0] seconds pass.
    void await(const ScenarioCommand& cmd);
    void expectLogged(const ScenarioCommand& cmd);
    void expectNotLogged(const ScenarioCommand& cmd);

    // Empty when the expectation holds, else why not.
    std::string unmet(const ScenarioCommand& cmd) const;
    void expectLog(const ScenarioCommand& cmd, bool wanted);
    void loadTrack(const ScenarioCommand& cmd);
    void report(int line, const std::string& what);
    std::vector<std::string> logSinceMark() const;

    Simulator& simulator_;
    std::string name_;
    std::ostream& output_;
    std::ostream& failures_;
    ui::DeviceProfile device_ = ui::DeviceProfile::Phone;
    std::vector<std::string> without_;
    bool play_ = false;
    size_t logMark_ = 0;
    int failed_ = 0;
};

} // namespace sim
