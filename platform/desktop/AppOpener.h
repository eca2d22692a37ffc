#pragma once
// What opening an app means on the desktop, where the player's long or firm
// press ends up (the apps never run inside the shell there): the followed
// MPRIS player's app is raised (its window comes to the front, through the
// player's Raise, when it says CanRaise; a player that cannot is said once, not at
// every press, until another is pressed on); any other app is the program of the
// desktop entry with the app's id, started. The phone's default app
// ("com.apple.Music") stands for the desktop's default audio player.
//
// Main thread; finding and starting a program runs on the global queue.
#include <memory>
#include <string>

class SBApplication;

namespace desktop {

class AppOpener {
  public:
    static constexpr char kPhoneMusicApp[] = "com.apple.Music";
    static constexpr char kAudioType[] = "audio/mpeg";

    void open(const std::shared_ptr<SBApplication>& app);

  private:
    std::string saidCannotRaise_; // the app last said to be unable to raise its window
};

} // namespace desktop
