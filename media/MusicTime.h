#pragma once
#include <string>

// The short clock texts the player shows for a song's length and elapsed time.
class MusicTime {
  public:
    // Seconds rounded down, as "m:ss" below an hour and "h:mm:ss" from one hour on; hours never
    // wrap into days. A negative time shows its floor after "0:", a NaN gives "0:00", and
    // anything from 2^31 s on (also +infinity) stands still at 2^31 - 1 s, "596523:14:07".
    static std::string stringFromTime(double seconds);
};
