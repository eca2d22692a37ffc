#pragma once
// One song of the built-in Music app. Every field may be absent, and an absent
// field is absent from the now-playing record too.
#include <optional>
#include <string>

struct DemoTrack {
    enum class Field { Title, Artist, Artwork, Duration, Elapsed };

    std::optional<std::string> title;
    std::optional<std::string> artist;
    // A phone path ("/Library/..."), read through the device root when the track becomes current.
    std::optional<std::string> artworkPath;
    // Seconds; without one the track plays on and never ends by itself.
    std::optional<double> duration;
    // Where a loaded track starts, in seconds. Absent: it starts at 0 and the
    // record carries no elapsed time.
    std::optional<double> elapsed;
};
