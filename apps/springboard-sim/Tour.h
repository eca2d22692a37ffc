#pragma once
// The built-in headless tour: boots the phone with the music playing and walks
// through what the player does, writing a numbered PNG per step and one
// contact sheet. Steps that need the player are skipped, with a note, when it
// did not load.
#include <filesystem>
#include <iosfwd>
#include <vector>

namespace sim {

class ContactSheet;
class Simulator;

class Tour {
  public:
    Tour(Simulator& simulator, std::filesystem::path folder, std::ostream& out);
    // Answers the files written (the contact sheet last).
    std::vector<std::filesystem::path> run();

  private:
    void shoot(const std::string& name);
    void skip(const std::string& name, const std::string& why);

    Simulator& simulator_;
    std::filesystem::path folder_;
    std::ostream& out_;
    int step_ = 0;
    std::vector<std::filesystem::path> written_;
    ContactSheet* sheet_ = nullptr;
};

} // namespace sim
